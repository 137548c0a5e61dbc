// uTrace: a debug trace line for developers. It goes to the standard error
// output and nowhere else; the user never sees it and no log file is kept.
#pragma once

#include <string_view>

namespace veltra {

void WriteTrace(std::u16string_view text);

}  // namespace veltra
