// The web replay that every contents file carries: the board hands the
// generator the lesson's title and its own size and has the pages and
// scripts written into the folder being packed. A replay that cannot be
// written costs the lesson nothing: the contents file is saved without it
// and the user is told why.
#include "board/html5/Html5Export.h"

#include <exception>
#include <filesystem>

#include "board/uCanvas.h"
#include "platform/CodePage.h"
#include "shared/uProjectHeader.h"
#include "shared/uTrace.h"

namespace veltra {
namespace {

constexpr int kIconWarning = 48, kButtonsOk = 0;

std::u16string ReplayFailedText(const std::string& reason) {
  return u"The lesson's web replay could not be written (" + platform::Utf8ToUtf16(reason) +
         u"). The lesson is saved without it.";
}

}  // namespace

void TfrmCanvas::MakeHtml5() {
  html5::THtml5Input input;
  input.Title = DecodeContentsHeader(ContentsHeader).Title;
  if (const std::size_t nul = input.Title.find(u'\0'); nul != std::u16string::npos) input.Title.resize(nul);
  input.Width = width();
  input.Height = height();
  // The folder the contents save packs (see SaveDoc).
  const std::filesystem::path folder = SaveArea.empty()
                                           ? std::filesystem::path(TempPath) / "$tmp_Veltra4_save"
                                           : std::filesystem::path(SaveArea);
  try {
    html5::WriteHtml5(html5::BuildHtml5(input), folder);
  } catch (const std::exception& e) {
    WriteTrace(u"MakeHtml5: " + platform::Utf8ToUtf16(e.what()));
    DisplayMsg(ReplayFailedText(e.what()), kIconWarning, kButtonsOk);
  }
}

}  // namespace veltra
