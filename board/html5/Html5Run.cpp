// One export run of the web replay: the events of slot 0 in list order,
// cut into one script per page visit, the two pages, and the writer that
// puts them beside the contents file's other members.
#include <system_error>

#include "board/files/DocumentFiles.h"
#include "board/html5/Html5Export.h"

namespace veltra::html5 {
namespace {

namespace fs = std::filesystem;

bool IsPageVisit(TEventKind kind) {
  return kind == TEventKind::ekNoteChange || kind == TEventKind::ekStartRec;
}

// The script of the stretch that began at page time P (negative: before
// any page visit).
std::string ScriptName(float P) {
  return std::to_string(P <= 0 ? 0 : PageTime(P)) + ".js";
}

void HandleEvent(const TEventMaster& M, THtml5Run& run) {
  constexpr int NoteIndex = -1;  // no generated function depends on it
  switch (M.Kind) {
    case TEventKind::ekImage:
      MakeHtml5_Image(M, run, NoteIndex);
      break;
    case TEventKind::ekFree:
    case TEventKind::ekBrush:
      MakeHtml5_Free(M, run, NoteIndex);
      break;
    case TEventKind::ekLine:
      MakeHtml5_Line(M, run, NoteIndex);
      break;
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
      MakeHtml5_Rect(M, run, NoteIndex);
      break;
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
      MakeHtml5_Ellipse(M, run, NoteIndex);
      break;
    case TEventKind::ekBArrow:
    case TEventKind::ekEArrow:
      MakeHtml5_Arrow(M, run, NoteIndex);
      break;
    case TEventKind::ekMove:
    case TEventKind::ekResize:
    case TEventKind::ekRotate:
    case TEventKind::ekDelAll:
    case TEventKind::ekDel:
      MakeHtml5_Modify(M, run, NoteIndex);
      break;
    case TEventKind::ekFreeEraser:
      MakeHtml5_FreeEraser(M, run, NoteIndex);
      break;
    default:
      break;
  }
}

std::string Joined(const TStringList& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace

std::vector<THtml5File> BuildHtml5(const THtml5Input& input) {
  const auto& masters = MasterLists[0];
  std::vector<THtml5File> files;
  THtml5Run run;
  // Only the first script of a lesson starts with it.
  run.JSRoot.push_back("setTimeout(function(){syncMedia( parseInt(jumpTime) + 664  );},1000);");

  THtml5File page{"main.php", {}}, ios{"main_ios.html", {}};
  MakeHtml5_Header(page.Lines, input, masters);
  MakeHtml5_Header_IOS(ios.Lines, masters);

  float P = -1;
  auto writeScript = [&] {
    run.JSRoot.insert(run.JSRoot.end(), run.JSEvent.begin(), run.JSEvent.end());
    files.push_back({ScriptName(P), std::move(run.JSRoot)});
    run.JSRoot.clear();
    run.JSEvent.clear();
  };

  run.Html5EventCount = 0;
  for (const auto& M : masters) {
    if (!M || !(M->MediaPos >= 0)) continue;
    if (IsPageVisit(M->Kind)) {
      run.Html5EventCount = 0;
      if (!run.JSEvent.empty()) writeScript();
      MakeHtml5_PrevNoteEvent(*M, run, -1);
      P = M->MediaPos;
    } else {
      HandleEvent(*M, run);
    }
    run.Html5EventCount += 1;
  }
  writeScript();

  for (THtml5File* f : {&page, &ios}) {
    f->Lines.push_back("");
    f->Lines.push_back("</script>");
  }
  files.push_back(std::move(page));
  files.push_back(std::move(ios));
  return files;
}

void WriteHtml5(const std::vector<THtml5File>& files, const std::filesystem::path& folder) {
  std::vector<fs::path> written;
  try {
    for (const THtml5File& f : files) {
      const fs::path path = folder / f.Name;
      // A file cut short by the failure goes with the others.
      written.push_back(path);
      const std::string bytes = Joined(f.Lines);
      WriteWholeFile(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
  } catch (...) {
    std::error_code ec;
    for (const fs::path& p : written)
      if (fs::is_regular_file(fs::symlink_status(p, ec))) fs::remove(p, ec);
    throw;
  }
}

}  // namespace veltra::html5
