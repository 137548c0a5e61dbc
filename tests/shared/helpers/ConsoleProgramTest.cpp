// The console-program runner against real child programs: shell scripts that
// print what Ghostscript prints, and Ghostscript itself.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Messages.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::u16string Fixture(const char* name) {
  return (test::FixtureDir() / "helpers" / name).u16string();
}

// A window that records the page-progress messages it is sent.
class ProgressWindow {
 public:
  // The handler captures this, so the object must stay where it was built; a copy or a move would
  // leave the handler writing to the old one.
  ProgressWindow() : window_(u"TfrmImportDlg", nullptr) {
    window_.OnMessage(platform::WM_USER + 135, [this](platform::TMessage& m) {
      EXPECT_EQ(m.WParam, 0u);
      pages.push_back(static_cast<int>(m.LParam));
    });
  }
  platform::HWND Handle() const { return window_.Handle(); }
  // Declared before window_ and therefore destroyed after it, so the vector outlives the handler
  // that appends to it.
  std::vector<int> pages;

 private:
  platform::TMessageWindow window_;
};

TEST(RunConsoleProgram, ReadsGhostscriptProgressByLines) {
  ProgressWindow window;
  int number = -1;
  // The final 1 selects the mode that reads progress lines. The total comes back through number
  // while the page numbers go to the window: the script yields 12 as total but only pages 1 to 4,
  // so the total is not a count of messages. The pages are compared right after the call, so they
  // must have arrived by the time it returns.
  const int code = RunConsoleProgram(window.Handle(), u"/bin/sh", {Fixture("fake-gs.sh")}, number, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(window.pages, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunConsoleProgram, PassesOnTheExitCode) {
  int number = 0;
  // A window handle of 0 means nobody is told about progress, yet the total is still read. The
  // script receives "3" as its argument, and the same value must come back as the exit code.
  EXPECT_EQ(RunConsoleProgram(0, u"/bin/sh", {Fixture("fake-gs.sh"), u"3"}, number, 1), 3);
  EXPECT_EQ(number, 12);
}

TEST(RunConsoleProgram, ModeZeroTakesTheLastWholeNumber) {
  // Starting at -1 shows that the result was really written by the call.
  int number = -1;
  EXPECT_EQ(RunConsoleProgram(0, u"/bin/sh", {Fixture("page-count.sh")}, number, 0), 0);
  EXPECT_EQ(number, 7);
}

TEST(RunConsoleProgram, ArgumentsReachTheProgramUntouchedByAnyShell) {
  const fs::path out = test::FreshDir("args") / "out.txt";
  const std::u16string tricky = u"$(touch pwned) `id` ; * \"quoted\" 'single' \\back";
  int number = 0;
  // With sh -c, the argument after the script becomes $0, so "sh" fills that place, the tricky
  // text is $1 and the output path is $2. The quoted "$1" is expanded once and not evaluated
  // again, so any change in the file would come from the way the runner passes its arguments.
  EXPECT_EQ(
      RunConsoleProgram(0, u"/bin/sh",
                        {u"-c", u"printf '%s' \"$1\" > \"$2\"", u"sh", tricky, out.u16string()}, number, 0),
      0);
  EXPECT_EQ(test::ReadFile(out), "$(touch pwned) `id` ; * \"quoted\" 'single' \\back");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(RunConsoleProgram, EndsAProgramThatOutlivesItsWaitAndReportsFailure) {
  const fs::path pidFile = test::FreshDir("outlive") / "pid";
  int number = 0;
  const auto started = std::chrono::steady_clock::now();
  const int code = RunConsoleProgram(0, u"/bin/sh", {Fixture("outlives-output.sh"), pidFile.u16string()},
                                     number, 1, 300ms);
  // The wait is 300 ms; the wide 20 s limit only catches a runner that hangs, without failing on a
  // slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_EQ(code, kConsoleProgramFailed);
  // Output read before the program was ended still counts, even though the call reports failure.
  EXPECT_EQ(number, 2);
  const pid_t pid = std::stoi(test::ReadFile(pidFile));
  // A pid of 0 would make kill address the test's own process group and succeed, so it has to be
  // ruled out first.
  ASSERT_GT(pid, 0);
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that has not
  // been waited for still exists in this sense, so the runner must also have reaped it.
  EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
}

TEST(RunConsoleProgram, AChildHoldingTheOutputOpenDoesNotKeepItWaiting) {
  int number = 0;
  const auto started = std::chrono::steady_clock::now();
  // The background sleep inherits the output and keeps it open for 5 s after the shell has exited.
  // A runner that waited for end of file would take that long and miss the 4 s limit; it has to
  // stop on the exit of the program itself.
  EXPECT_EQ(RunConsoleProgram(0, u"/bin/sh", {u"-c", u"sleep 5 & echo 6; exit 4"}, number, 0), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_EQ(number, 6);
}

// Failing to start is reported by an exception, which keeps it apart from kConsoleProgramFailed
// and from the program's own exit codes.
TEST(RunConsoleProgram, AProgramThatCannotStartRaises) {
  int number = 0;
  EXPECT_THROW(RunConsoleProgram(0, u"/nonexistent/gs", {}, number, 0), std::system_error);
}

// Ghostscript itself: a PDF made here, counted and rendered with SAFER on.
class GhostscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gs_ = QStandardPaths::findExecutable(QStringLiteral("gs")).toStdU16String();
    if (gs_.empty()) VELTRA_MISSING("Ghostscript is not installed");
    dir_ = test::FreshDir("gs");
    // The space and the parentheses are deliberate: parentheses delimit strings in PostScript, so
    // a path pasted into program text could be misread.
    pdf_ = dir_ / "three (pages).pdf";
    int unused = 0;
    // The PostScript loop runs from 1 to 3, drawing the number and emitting one page each time,
    // which gives the three pages the tests expect.
    const int code = RunConsoleProgram(
        0, gs_,
        {u"-q", u"-dSAFER", u"-dBATCH", u"-dNOPAUSE", u"-sDEVICE=pdfwrite", u"-o", pdf_.u16string(), u"-c",
         u"/Helvetica findfont 48 scalefont setfont 1 1 3 { 100 700 moveto 3 string cvs show showpage } for"},
        unused, 0);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // PDF.
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(fs::exists(pdf_));
  }

  std::u16string gs_;
  fs::path dir_, pdf_;
};

TEST_F(GhostscriptTest, CountsThePagesOfAPdf) {
  int number = -1;
  const std::u16string pdf = pdf_.u16string();
  const int code =
      RunConsoleProgram(0, gs_,
                        {u"-q", u"-dNODISPLAY", u"-dSAFER", u"-sFile=" + pdf, u"--permit-file-read=" + pdf,
                         u"-c", u"File (r) file runpdfbegin pdfpagecount = quit"},
                        number, 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(number, 3);
}

TEST_F(GhostscriptTest, ReportsTheTotalAndEachPageWhileRendering) {
  ProgressWindow window;
  int number = -1;
  // The nullpage device discards the drawing but still goes through every page. There is no -q
  // here, since that would silence the progress lines that mode 1 reads.
  const int code = RunConsoleProgram(
      window.Handle(), gs_, {u"-dSAFER", u"-dBATCH", u"-dNOPAUSE", u"-sDEVICE=nullpage", pdf_.u16string()},
      number, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(window.pages, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace veltra
