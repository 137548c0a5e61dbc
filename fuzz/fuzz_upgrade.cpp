// Converts arbitrary bytes as an old project the way the board's upgrade
// does: unpacked into a folder of its own, the old records, lists, pages and
// pictures read and checked, the current members written and packed beside
// the old file. Whatever the bytes, the old file stays as it was; a refused
// upgrade leaves nothing beside it; a finished one leaves exactly one new
// archive there, which the board's own reader opens.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "board/files/DocumentFiles.h"
#include "board/files/ProjectUpgrade.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;
namespace fs = std::filesystem;
using namespace veltra;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_upgrade";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(64);
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  static const TFuzzFolder sandbox("upgrade");
  const fs::path lessons = sandbox.Path() / "lessons";
  const fs::path source = sandbox.Path() / "source";
  const fs::path work = sandbox.Path() / "work";
  std::error_code ec;
  for (const fs::path& p : {lessons, source, work}) {
    fs::remove_all(p, ec);
    if (!fs::create_directory(p)) std::abort();
  }
  const fs::path old = lessons / "old.vlp";
  veltra::fuzz::WriteBytes(old, data, size);
  const std::string before = Bytes(old);

  fs::path made;
  try {
    made = TProjectUpgrade{old, source, work, u"4.6.0.0", 1252, QDate(2026, 1, 2)}.Run();
  } catch (const std::exception&) {
    Check(Entries(lessons) == 1);
    Check(Bytes(old) == before);
    return 0;
  }
  Check(made.parent_path() == lessons && made.filename() == "upgrade_old.vlp");
  Check(Entries(lessons) == 2);
  Check(Bytes(old) == before);
  for (const auto& entry : fs::directory_iterator(sandbox.Path()))
    Check(entry.path() == lessons || entry.path() == source || entry.path() == work);

  // What was made opens as a current project.
  const fs::path check = sandbox.Path() / "check";
  fs::remove_all(check, ec);
  Check(fs::create_directory(check));
  platform::TZipReader archive(made, ProjectReadOptions());
  Check(UnpackProject(archive, check).Ok());
  TLoadedProject project;
  Check(LoadProjectFolder(check, false, 1252, project).Ok());
  Check(ReadProjectVersion(made).Class == TProjectClass::pcCurrent);
  fs::remove_all(check, ec);
  return 0;
}
