// TitleFit for the forms of both programs: the width a dialog needs so that
// the window manager shows its whole title (platform/TitleFit.h, where the
// message boxes take it too).
#pragma once

#include "platform/TitleFit.h"

namespace veltra {

using platform::KeepTitleWhole;
using platform::ShownTitle;
using platform::TitleBarWidth;

}  // namespace veltra
