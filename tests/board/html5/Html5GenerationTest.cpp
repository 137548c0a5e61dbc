// The web replay's files for lessons recorded by hand: the page table, the
// page functions of page visits, shapes and pen strokes as the scripts draw
// and schedule them, edits, escaping of the lesson's texts, and the files as
// written (UTF-8, CR LF, valid JavaScript for node).
#include <set>

#include "Html5Lesson.h"
#include "platform/CodePage.h"

namespace veltra::test {
namespace {

// Page names carry no folder or extension; the expected scripts show them as
// "./w_240102120000001.jpg".
const std::u16string kPage1 = u"w_240102120000001";
const std::u16string kPage2 = u"w_240102120000002";

// A lesson with a stroke drawn before the recording, the recording's start
// on page 1, a filled rectangle, a light free stroke, a page change at 30.5 s
// and an open rectangle on page 2. Times are binary fractions, exact in
// float, so that the milliseconds are known.
class Html5LessonWithPageChange : public Html5Lesson {
 protected:
  // The base set-up comes first, then the lesson is recorded in time order and built once at the
  // end. Object returns the new detail, whose EventID ties the pen points to their stroke, so the
  // points can be added only after the object exists.
  void SetUp() override {
    Html5Lesson::SetUp();
    // A media position of -1 marks something drawn before the recording. EventTime turns it into
    // 0, so the stroke has no moment of its own in the replay and is expected inside the page
    // function of the first visit.
    TEventDetail& before = Object({TEventKind::ekFree, -1, kPage1, {40, 40, 30, 20}, {40, 40}, {70, 60}});
    PenPoints(before.EventID, {{TMouseBtn::mobDown, -1, {40, 40}},
                               {TMouseBtn::mobMove, -1, {55, 50}},
                               {TMouseBtn::mobUp, -1, {70, 60}}});
    Visit(TEventKind::ekStartRec, 0, kPage1);
    // The first four numbers are left, top, width and height, the two pairs after them the start
    // and end corners: 10 + 100 = 110 and 20 + 50 = 70. Both descriptions must agree when a shape
    // is changed here.
    Object({TEventKind::ekFillRect, 1.5f, kPage1, {10, 20, 100, 50}, {10, 20}, {110, 70}});
    // The values after the points set this stroke apart from the defaults: orange is expected as
    // #FF8000 and 127 as an opacity of 0.5.
    TEventDetail& stroke = Object(
        {TEventKind::ekFree, 2.0f, kPage1, {20, 30, 10, 4}, {20, 30}, {30, 34}, kLessonOrange, 3, 127});
    // The pen-up at 2.375 s repeats the position of the last move. The tests expect it to close
    // the function of 2250 ms, not to get a function for 2375 ms.
    PenPoints(stroke.EventID, {{TMouseBtn::mobDown, 2.0f, {20, 30}},
                               {TMouseBtn::mobMove, 2.125f, {25, 32}},
                               {TMouseBtn::mobMove, 2.125f, {26, 33}},  // the same millisecond
                               {TMouseBtn::mobMove, 2.25f, {30, 34}},
                               {TMouseBtn::mobUp, 2.375f, {30, 34}}});
    Visit(TEventKind::ekNoteChange, 30.5f, kPage2);
    Object({TEventKind::ekRect, 31.0f, kPage2, {5, 6, 7, 8}, {5, 6}, {12, 14}});
    files = Build();
  }
  // Built at the end of SetUp, so a test that changes the lesson's lists afterwards must call
  // Build again; this copy does not follow the change.
  std::vector<THtml5File> files;
};

// The table's second time is 30490, which is 10 ms before the visit at 30500 ms, while the
// script's name and its functions keep 30500. Times and scripts pair up by position: 0 with 0.js,
// 30490 with 30500.js.
TEST_F(Html5LessonWithPageChange, WritesOneScriptPerPageVisitThenThePages) {
  // The visit at the start writes nothing yet: its stretch goes into 0.js.
  EXPECT_EQ(Names(files), (std::vector<std::string>{"0.js", "30500.js", "main.php", "main_ios.html"}));
  for (const char* page : {"main.php", "main_ios.html"}) {
    EXPECT_TRUE(HasLine(File(files, page), "var noteChangeTime = new Array(0, 30490);")) << page;
    EXPECT_TRUE(HasLine(File(files, page), R"~(var noteChangePage = new Array( "./0.js", "./30500.js");)~"))
        << page;
    // A blank line is expected before the closing tag, which must also be the last line of the
    // page.
    EXPECT_TRUE(HasRun(File(files, page), {"", "</script>"}));
    EXPECT_EQ(File(files, page)->Lines.back(), "</script>");
  }
  // Only the first script starts by putting the host's media in step.
  const std::string firstSync = "setTimeout(function(){syncMedia( parseInt(jumpTime) + 664  );},1000);";
  // Compared with the first line and not searched for, because the position matters here: the
  // media has to be put in step before anything else in the script is scheduled.
  EXPECT_EQ(File(files, "0.js")->Lines.front(), firstSync);
  EXPECT_FALSE(HasLine(File(files, "30500.js"), firstSync));
}

TEST_F(Html5LessonWithPageChange, ThePageFunctionsRedrawThePageAsItStoodAtTheVisit) {
  const THtml5File* first = File(files, "0.js");
  // The visit at 0 is scheduled with plain calcTime(0); later visits subtract bt first, as the
  // 30500 lines below do.
  EXPECT_TRUE(HasLine(first, "setTimeout(function(){ changeNote_0(calcTime(0)); }, calcTime(0));"));
  // The stroke drawn before the recording is on page 1 when it is shown.
  EXPECT_TRUE(HasRun(
      first, {"function changeNote_0(time) {", R"~(changeNote(bgContext, -1, "./w_240102120000001.jpg");)~",
              R"~(setCanvas(mdContext, -1, 1, "round","round","3","#FF0000");)~", "dp(40, 40);",
              "mdContext.beginPath();", "mp(mdContext, 55, 50, Xs, Ys);"}));
  // Strokes of a page function go to mdContext first. They are then copied to the visible context
  // in one drawImage, and the helper canvas is cleared so that the next page function does not
  // start with leftovers.
  EXPECT_TRUE(HasRun(first, {"context.drawImage(mdCanvas, 0, 0);",
                             "mdContext.clearRect(0, 0, canvas.width, canvas.height);", "}"}));

  // A visit after the first second is preceded by a sync line.
  const THtml5File* second = File(files, "30500.js");
  EXPECT_TRUE(HasRun(second, {"setTimeout(function(){ syncMedia(30500); }, calcTime(30500 - bt));",
                              "setTimeout(function(){ changeNote_30500(calcTime(30500 - bt)); }, "
                              "calcTime(30500 - bt));"}));
  EXPECT_TRUE(HasRun(second, {"function changeNote_30500(time) {",
                              R"~(changeNote(bgContext, -1, "./w_240102120000002.jpg");)~"}));
  // Page 2 had nothing on it yet; page 1's objects are not drawn there.
  EXPECT_FALSE(HasLine(second, "dp(40, 40);"));
}

// A shape makes two pieces of script: a function named after its kind and millisecond, and a timer
// that calls it by that name. At 1.5 s this gives rect_1500 and calcTime(1500 - bt). The two names
// must match or the shape would not appear.
TEST_F(Html5LessonWithPageChange, AFilledRectangleIsDrawnAtItsTime) {
  const THtml5File* first = File(files, "0.js");
  // The frame is passed as left, top, width and height. The closing brace stands on the same line
  // as the drawing call, so it is part of the expected text.
  EXPECT_TRUE(HasRun(
      first, {"function rect_1500() {",
              R"~(drawShape(context, -1, "rect", 0, 1, 1, 3, "#FF0000", 10, 20, 100, 50, 0, 0); })~"}));
  // The raw string needs its ~ delimiter: the script text itself contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_TRUE(HasLine(first, R"~(setTimeout("rect_1500()", calcTime(1500 - bt));)~"));
  // The open one on page 2 has fill digit 0.
  EXPECT_TRUE(HasRun(File(files, "30500.js"),
                     {"function rect_31000() {",
                      R"~(drawShape(context, -1, "rect", 0, 1, 0, 3, "#FF0000", 5, 6, 7, 8, 0, 0); })~"}));
}

// Points at 2000, 2125 and 2250 ms give three functions. The first sets colour, opacity and width
// and begins the path, the middle one adds a point, and the last adds its point and then lifts the
// pen. The pen-up recorded at 2375 ms is folded into free_2250.
TEST_F(Html5LessonWithPageChange, AFreeStrokeIsOneFunctionPerMillisecondClosedByThePenUp) {
  const THtml5File* first = File(files, "0.js");
  EXPECT_TRUE(HasRun(
      first,
      {"function free_2000() {", R"~(setCanvas(context, -1, 0.5, "round","round","4","#FF8000"); )~",
       "dp(20, 30);", "context.beginPath();}", "function free_2125() {", "mp(context, 25, 32, Xs, Ys);}",
       "function free_2250() {", "mp(context, 30, 34, Xs, Ys);", "UpPen(context, 0, 0); }"}));
  // The timers are expected together and in time order, with none for 2375 between or after the
  // names the functions define.
  EXPECT_TRUE(HasRun(first, {R"~(setTimeout("free_2000()", calcTime(2000 - bt));)~",
                             R"~(setTimeout("free_2125()", calcTime(2125 - bt));)~",
                             R"~(setTimeout("free_2250()", calcTime(2250 - bt));)~"}));
  // The second point of 2125 ms makes no function of its own.
  EXPECT_FALSE(HasLine(first, "mp(context, 26, 33, Xs, Ys);}"));
}

// Without a visit there is no page to list, so both arrays are empty, yet the drawing functions
// still need a home and go into 0.js. A pause in the visits must therefore not drop events.
TEST_F(Html5Lesson, WithoutPageVisitsEverythingGoesIntoTheFirstScriptAndTheTableIsEmpty) {
  Object({TEventKind::ekFillRect, 1.5f, kPage1, {10, 20, 100, 50}, {10, 20}, {110, 70}});
  TEventDetail& stroke = Object({TEventKind::ekFree, 2.0f, kPage1, {20, 30, 10, 4}, {20, 30}, {30, 34}});
  // The shortest possible stroke, a press and a release at one point. With no move in between, the
  // pen-up has to join the function of the pen-down, so UpPen follows beginPath directly instead
  // of a closing brace.
  PenPoints(stroke.EventID, {{TMouseBtn::mobDown, 2.0f, {20, 30}}, {TMouseBtn::mobUp, 2.125f, {20, 30}}});
  const auto files = Build();
  EXPECT_EQ(Names(files), (std::vector<std::string>{"0.js", "main.php", "main_ios.html"}));
  EXPECT_TRUE(HasLine(File(files, "main.php"), "var noteChangeTime = new Array();"));
  EXPECT_TRUE(HasLine(File(files, "main.php"), "var noteChangePage = new Array();"));
  EXPECT_TRUE(HasLine(File(files, "0.js"), R"~(setTimeout("rect_1500()", calcTime(1500 - bt));)~"));
  EXPECT_TRUE(HasRun(File(files, "0.js"), {"context.beginPath();", "UpPen(context, 0, 0); }"}));
}

TEST_F(Html5Lesson, ThePageShowsTheBoardsSizeAndItsFixedParts) {
  Visit(TEventKind::ekStartRec, 0, kPage1);
  const auto files = Build();
  const THtml5File* page = File(files, "main.php");
  // The board size, 800 by 600, must appear both in the surrounding div and on the canvas. Tabs
  // and odd spacing are part of the expected text.
  EXPECT_TRUE(HasRun(
      page, {"<html>", "<head>",
             R"~(<meta name="viewport" http-equiv="Content-Type" content = "text/html; charset=utf-8"/>)~",
             "<title>Lesson</title>", "</head>", "<body>",
             "\t<div id=\"canvasesdiv\" style=\"position: absolute; left: 0px; top: 0px; width: "
             "800px; height: 600px\">",
             "\t\t<canvas id=\"bgCanvas\" style=\"z-index: 0; position: absolute; left: 0px; top: "
             "0px;\" width=\"800px\" height=\"600px\"> </canvas>"}));
  EXPECT_TRUE(HasRun(page, {"</body>", "</html>", R"~(<script language="javascript">)~"}));
  // A sample of lines from the fixed page functions, compared with their leading tabs or spaces.
  // The failing line is printed, since the loop shares one assertion.
  for (const char* line :
       {"function FillMPoint(x, y) {", "function calcSpline() {", "\tT = 0.80;", "\tStep = Step + 0.000001;",
        "\tif (Step < 0.60){", "  ctx.moveTo(lastX, lastY);", "\tctx.stroke();", "\tvar kappa = .5522848;",
        "\t\tctx.fillRect(x, y, w, h);", "function doEraser(ctx, noteIndex, X, Y, ew) {",
        "\t\tctx.clearRect(Math.round(XPos - (ew / 2)), Math.round(YPos - (ew / 2)), ew, ew);",
        "\tcontext.clearRect(0, 0, canvas.width, canvas.height);", "\t\t\tHybridApp.setMessage(time);}",
        "function Request(valuename) {", "if (jumpTime > 0) {",
        "\t\t\tsetTimeout(function(){ include() }, calcTime(t - jumpTime));"})
    EXPECT_TRUE(HasLine(page, line)) << line;

  // The second page has its own fixed parts: a doctype, an empty title even though the lesson has
  // one, and code that sets the video's position from the replay time.
  const THtml5File* ios = File(files, "main_ios.html");
  EXPECT_EQ(ios->Lines.front(), "<!DOCTYPE html>");
  EXPECT_TRUE(HasLine(ios, "<title></title>"));
  EXPECT_TRUE(HasLine(ios, "\t\t\t\tvideo.currentTime = time/1000+(1.3);"));
  EXPECT_TRUE(HasLine(ios, "\tif (time > jumpTime) {"));
  // Request comes once, in the block that drives the video.
  EXPECT_EQ(std::count(ios->Lines.begin(), ios->Lines.end(), "function Request(valuename) {"), 1);
}

// Page 1 is shown again at 35 s and at 50 s, with a move at 5 s and a turn at 40 s. The visit at
// 35 s must therefore show the object at x = 200 and unturned, the one at 50 s at x = 300 and
// turned by 90 degrees.
TEST_F(Html5Lesson, TheLastEditAtOrBeforeAVisitPlacesTheObject) {
  Visit(TEventKind::ekStartRec, 0, kPage1);
  // The reference is kept because both later edits name this object as their target.
  TEventDetail& rect = Object({TEventKind::ekFillRect, 1.5f, kPage1, {10, 20, 100, 50}, {10, 20}, {110, 70}});
  Edit(TEventKind::ekMove, 5.0f, kPage1, rect, TEventKind::ekFillRect, {200, 20, 100, 50});
  Visit(TEventKind::ekNoteChange, 30.5f, kPage2);
  Visit(TEventKind::ekNoteChange, 35.0f, kPage1);
  Edit(TEventKind::ekRotate, 40.0f, kPage1, rect, TEventKind::ekFillRect, {300, 20, 100, 50}, 90.0f);
  Visit(TEventKind::ekNoteChange, 45.0f, kPage2);
  Visit(TEventKind::ekNoteChange, 50.0f, kPage1);
  const auto files = Build();

  // In the page functions the rectangle's angle is written with two decimals, 0.00 or 90.00,
  // whereas a shape drawn at its own time has a plain 0.
  const std::string moved =
      R"~(drawShape(mdContext, -1, "rect", 0.00, 1, 1, 3, "#FF0000", 200, 20, 100, 50, 0, 0);)~";
  const std::string turned =
      R"~(drawShape(mdContext, -1, "rect", 90.00, 1, 1, 3, "#FF0000", 300, 20, 100, 50, 0, 0);)~";
  // The check looks at the body of one function, not at the whole script: 35000.js also holds the
  // edit of 40 s, so the turned shape may rightly appear elsewhere in that file.
  const THtml5File back = Function(File(files, "35000.js"), "function changeNote_35000(time) {");
  EXPECT_TRUE(HasLine(&back, moved));
  EXPECT_FALSE(HasLine(&back, turned)) << "an edit made after the visit";
  const THtml5File later = Function(File(files, "50000.js"), "function changeNote_50000(time) {");
  EXPECT_TRUE(HasLine(&later, turned));
  EXPECT_FALSE(HasLine(&later, moved));
  // The edit after the visit turns the object when its time comes.
  EXPECT_TRUE(HasLine(File(files, "35000.js"), R"~(setTimeout("modify_40000(-1)", calcTime(40000 - bt));)~"));
  // The edit itself redraws the page's snapshot at its time.
  EXPECT_TRUE(HasRun(File(files, "0.js"), {"function modify_5000(noteIndex) {",
                                           "context.clearRect(0, 0, canvas.width, canvas.height);", moved}));
  // The edit at 5 s belongs to the stretch before the visit at 30.5 s, so its function and its
  // timer are both in 0.js.
  EXPECT_TRUE(HasLine(File(files, "0.js"), R"~(setTimeout("modify_5000(-1)", calcTime(5000 - bt));)~"));
}

// One object is deleted, one stays, and one is added after the deletion. The return to page 1 at 4
// s must draw the last two and leave out the first.
TEST_F(Html5Lesson, AnObjectDeletedBeforeAVisitIsNotDrawnAgain) {
  Visit(TEventKind::ekStartRec, 0, kPage1);
  TEventDetail& gone = Object({TEventKind::ekFillRect, 1.0f, kPage1, {10, 20, 100, 50}, {10, 20}, {110, 70}});
  TEventDetail& kept = Object({TEventKind::ekRect, 1.5f, kPage1, {40, 40, 20, 20}, {40, 40}, {60, 60}});
  Delete(2.0f, kPage1, gone);
  // Placed after the deletion, so it was not on the page at that moment. It is expected with the
  // plain angle 0, while the rectangle that was there when the deletion happened is expected with
  // 0.00.
  Object({TEventKind::ekEllipse, 2.5f, kPage1, {70, 70, 10, 10}, {70, 70}, {80, 80}});
  Visit(TEventKind::ekNoteChange, 3.0f, kPage2);
  Visit(TEventKind::ekNoteChange, 4.0f, kPage1);
  const auto files = Build();

  const THtml5File back = Function(File(files, "4000.js"), "function changeNote_4000(time) {");
  EXPECT_TRUE(HasLine(
      &back, R"~(drawShape(mdContext, -1, "rect", 0.00, 1, 0, 3, "#FF0000", 40, 40, 20, 20, 0, 0);)~"));
  EXPECT_TRUE(HasLine(
      &back, R"~(drawShape(mdContext, -1, "ellipse", 0, 1, 0, 3, "#FF0000", 70, 70, 10, 10, 0, 0);)~"));
  // "100, 50" is the deleted rectangle's width and height. The other objects measure 20 by 20 and
  // 10 by 10, so the text can come from no other shape in this lesson.
  for (const std::string& line : back.Lines)
    EXPECT_EQ(line.find("100, 50"), std::string::npos) << "the deleted rectangle is drawn again: " << line;
  // If the two objects shared an EventID, the deletion could not tell them apart and the checks
  // above would prove nothing.
  EXPECT_NE(gone.EventID, kept.EventID);
}

// Function names are built from a kind and a millisecond, so three visits at 0 and two pictures at
// 3000 ms would collide. In JavaScript a later function of the same name replaces the earlier one,
// and one page or picture would be lost without an error.
TEST_F(Html5Lesson, VisitsAtTheFirstInstantAndEventsInOneMillisecondGetFunctionsOfTheirOwn) {
  Visit(TEventKind::ekStartRec, 0, kPage1);
  Visit(TEventKind::ekNoteChange, 0, kPage2);
  Visit(TEventKind::ekNoteChange, 0, kPage1);
  // Two pictures placed in the same millisecond.
  StrDataList = {u"img_1.png", u"img_2.png"};
  // StrData is an index into StrDataList. It is set on the master at the back of the list, so this
  // must happen straight after Object, before another event is added.
  for (uint16_t i = 0; i < 2; ++i) {
    Object({TEventKind::ekImage, 3.0f, kPage1, {10, 10, 40, 30}, {10, 10}, {50, 40}});
    MasterLists[0].back()->StrData = i;
  }
  const auto files = Build();
  // The set finds duplicates, as insert reports false for a name already present, and it spans the
  // scripts together because they are listed by the same page. The vector just counts what was
  // found.
  std::set<std::string> defined;
  std::vector<std::string> all;
  for (const THtml5File& f : files) {
    if (f.Name.ends_with(".js")) {
      for (const std::string& line : f.Lines) {
        if (!line.starts_with("function ")) continue;
        // 9 is the length of "function " with its blank. In "function rect_1500() {" the
        // parenthesis is at index 18, so 18 - 9 = 9 characters are taken: rect_1500.
        const std::string name = line.substr(9, line.find('(') - 9);
        all.push_back(name);
        EXPECT_TRUE(defined.insert(name).second) << name << " is defined twice";
      }
    }
  }
  // Guards against an empty search: with no functions found, the loop above would pass without
  // testing anything.
  EXPECT_GE(all.size(), 3u);
  // Both pictures are drawn, each by its own function.
  const THtml5File* last = File(files, "0.js");
  EXPECT_TRUE(HasLine(last, R"~(drawImage(bgContext, -1, 0, 10, 10, 40, 30, "./img_1.png"); })~"));
  EXPECT_TRUE(HasLine(last, R"~(drawImage(bgContext, -1, 0, 10, 10, 40, 30, "./img_2.png"); })~"));
}

// ---------------------------------------------------------------- values

TEST(Html5Values, ColoursAreRedGreenBlueInUpperCaseHexadecimal) {
  // The lowest byte is red and the third is blue, so the bytes are reversed for the web:
  // 0x00123456 has red 56, green 34 and blue 12 and becomes 563412. Leading zeros must stay, as in
  // 000000.
  const std::pair<TColor, const char*> cases[] = {
      {0x000080FF, "FF8000"}, {0x00000000, "000000"}, {0x00FFFFFF, "FFFFFF"}, {0x00123456, "563412"}};
  for (const auto& [color, hex] : cases) EXPECT_EQ(html5::ColorToHex(color), hex);
  TEventDetail D;
  // 255 is fully opaque and is written as a bare 1. 127 / 255 is about 0.498, and the expected
  // text is the rounded 0.5.
  D.Transparent = 255;
  EXPECT_EQ(html5::GetTransparent(D), "1");
  D.Transparent = 127;
  EXPECT_EQ(html5::GetTransparent(D), "0.5");
}

// The two conversions differ below zero: -1 s becomes event time 0 but page time -1000, so a page
// visit before the recording keeps its order.
TEST(Html5Values, EventTimesAreTruncatedAndPageTimesRounded) {
  struct TCase {
    float MediaPos;
    int Event, Page;
  };
  // 2.0625 s is exactly 2062.5 ms. Truncation gives 2062, and so does rounding a half to the even
  // neighbour, where rounding halves up would give 2063. 1.0005 is stored in float slightly below
  // its written value, so it stays under the half and gives 1000.
  const TCase cases[] = {{30.5f, 30500, 30500}, {0, 0, 0},        {-1, 0, -1000}, {2.0625f, 2062, 2062},
                         {1.0005f, 1000, 1000}, {0.25f, 250, 250}};
  for (const TCase& c : cases) {
    EXPECT_EQ(html5::EventTime(c.MediaPos), c.Event) << c.MediaPos;
    EXPECT_EQ(html5::PageTime(c.MediaPos), c.Page) << c.MediaPos;
  }
}

// A point keeps its relative place in the frame: its offset from the old corner is scaled by new
// size over old size, added to the new corner, then turned about the frame's centre. For
// "doubled", (60, 45) is 50 and 25 from the corner, which become 100 and 50, giving (110, 70).
TEST(Html5Values, AStoredPointFollowsItsObject) {
  TModifyEvent R;
  struct TCase {
    const char* Name;
    TMyPoint P;
    TMyRect Origin, Bound;
    float Angle;
    TPoint Expected;
  };
  // "Half way" gives x = 0 + 1 * 2 / 4 = 0.5, which goes to the even 0. In "turned" the centre is
  // (60, 45), so a point 50 to its right ends 50 below it, at (60, 95). With zero width or height
  // the scale would divide by zero, so that direction takes the shift alone.
  const TCase cases[] = {
      {"moved", {15, 25}, {10, 20, 100, 50}, {110, 70, 100, 50}, 0, {115, 75}},
      {"doubled", {60, 45}, {10, 20, 100, 50}, {10, 20, 200, 100}, 0, {110, 70}},
      {"half way, halves to even", {11, 20}, {10, 20, 4, 4}, {0, 20, 2, 4}, 0, {0, 20}},
      {"turned a right angle", {110, 45}, {10, 20, 100, 50}, {10, 20, 100, 50}, 90, {60, 95}},
      // A frame without width (a vertical stroke) or height only moves.
      {"no width", {50, 30}, {50, 10, 0, 40}, {80, 10, 0, 80}, 0, {80, 50}},
      {"no height", {30, 10}, {10, 10, 40, 0}, {10, 50, 80, 0}, 0, {50, 50}},
      {"no size", {7, 9}, {7, 9, 0, 0}, {17, 19, 0, 0}, 0, {17, 19}},
  };
  // One edit record serves the whole table; frame and angle are both set on each pass so that
  // nothing carries over from the case before.
  for (const TCase& c : cases) {
    R.BoundRF = c.Bound;
    R.Angle = c.Angle;
    EXPECT_EQ(html5::MoveWithObject(c.P, c.Origin, R), c.Expected) << c.Name;
  }
}

// Three places need three kinds of escaping: the title is HTML text, page names stand in
// JavaScript strings, and picture names also have characters with a meaning in a web address
// replaced.
TEST_F(Html5Lesson, TheTitleAndNamesAreEscapedAndOrdinaryOnesKeptAsTheyAre) {
  const std::u16string quoted = u"it\"s <b>";
  Visit(TEventKind::ekStartRec, 0, quoted);
  // In a web address % starts an escape, # a fragment and ? a query, so they become %25, %23 and
  // %3F. The blanks stay, and the ordinary second name must come out unchanged.
  StrDataList = {u"50% of #1?.png", u"img_240102120000000.png"};
  for (uint16_t i = 0; i < 2; ++i) {
    // The pictures are on kPage1 while the visited page has another name. They are still expected
    // in 0.js, because the script is chosen by time.
    Object({TEventKind::ekImage, 2.0f + i, kPage1, {1, 2, 3, 4}, {1, 2}, {4, 6}});
    MasterLists[0].back()->StrData = i;
  }
  auto files = Build(u"Fractions <b>& \"more\"</b>");
  // The ampersand is escaped once: "<b>" becomes "&lt;b&gt;", not "&amp;lt;b&amp;gt;".
  EXPECT_TRUE(
      HasLine(File(files, "main.php"), "<title>Fractions &lt;b&gt;&amp; &quot;more&quot;&lt;/b&gt;</title>"));
  // The quote gets a backslash so that it does not end the string, and "<" is written as \x3C,
  // which JavaScript reads back as the same character. ">" is left alone.
  EXPECT_TRUE(HasLine(File(files, "0.js"), R"~(changeNote(bgContext, -1, "./it\"s \x3Cb>.jpg");)~"));
  EXPECT_TRUE(HasLine(File(files, "0.js"),
                      R"~(drawImage(bgContext, -1, 0, 1, 2, 3, 4, "./50%25 of %231%3F.png"); })~"));
  EXPECT_TRUE(HasLine(File(files, "0.js"),
                      R"~(drawImage(bgContext, -1, 0, 1, 2, 3, 4, "./img_240102120000000.png"); })~"));

  // Letters outside ASCII go into the title as UTF-8 and are not turned into entities.
  files = Build(u"Brüche für Klasse 5 — 分数");
  EXPECT_TRUE(HasLine(File(files, "main.php"),
                      "<title>" + platform::Utf16ToUtf8(u"Brüche für Klasse 5 — 分数") + "</title>"));
}

// ---------------------------------------------------------------- the files as written

TEST_F(Html5LessonWithPageChange, TheWrittenFilesAreUtf8WithCrLfAndEveryScriptIsValidJavaScript) {
  // A title and page names outside ASCII.
  MasterLists[0][1]->NoteName = u"Seite \"1\" ü";
  // The start visit, second in the list after the early stroke, has just been renamed, so the
  // lesson is built anew. The quotes in that name also put the escaping before node.
  const auto built = Build(u"Unterricht über Brüche");
  const fs::path folder = FreshDir("replay");
  html5::WriteHtml5(built, folder);

  const std::string page = ReadFile(folder / "main.php");
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow: after
  // \xBC the letters b and c of the words would be read as part of the number.
  EXPECT_NE(page.find("<title>Unterricht \xC3\xBC"
                      "ber Br\xC3\xBC"
                      "che</title>\r\n"),
            std::string::npos);
  for (const char* name : {"0.js", "30500.js", "main.php", "main_ios.html"}) {
    const std::string bytes = ReadFile(folder / name);
    ASSERT_FALSE(bytes.empty()) << name;
    // The last line needs its line end too, not just the lines between.
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\n') {
        // A missing CR stops the test at once, since one mistake in the writer would otherwise
        // report a failure for thousands of lines. The test of i > 0 keeps the look back inside
        // the text.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": a line ended by LF alone";
      }
    // Decoding replaces malformed bytes with a substitute character, so encoding again gives the
    // same bytes only if they were valid UTF-8.
    EXPECT_TRUE(
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString() == bytes)
        << name << " is not UTF-8";
  }

  int checked = 0;
  for (const char* name : {"0.js", "30500.js"}) {
    // An empty result means that node accepted the syntax; the check does not run the replay.
    EXPECT_EQ(NodeCheck(folder / name), "");
    ++checked;
  }
  for (const char* name : {"main.php", "main_ios.html"}) {
    // Node cannot read a page with markup, so the script blocks are cut out and saved as files of
    // their own, such as main.php.0.check.js.
    const std::vector<std::string> blocks = InlineScripts(ReadFile(folder / name));
    EXPECT_EQ(blocks.size(), std::string(name) == "main.php" ? 1u : 3u) << name;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const fs::path script = folder / (std::string(name) + "." + std::to_string(i) + ".check.js");
      WriteFile(script, blocks[i]);
      EXPECT_EQ(NodeCheck(script), "");
      ++checked;
    }
  }
  // Two scripts, one block of main.php and three of main_ios.html make six, so a block that was
  // skipped would be noticed.
  EXPECT_EQ(checked, 6);
}

// Pictures, lines, ellipses, both kinds of arrow, a brush stroke, an eraser and three kinds of
// edit share one lesson. Syntax is checked by node, and selected lines are compared to show that
// the geometry is right as well.
TEST_F(Html5Lesson, EveryKindOfEventMakesValidJavaScript) {
  Visit(TEventKind::ekStartRec, 0, kPage1);
  StrDataList = {u"img_1.png"};
  TEventDetail& image = Object({TEventKind::ekImage, 1.0f, kPage1, {10, 10, 40, 30}, {10, 10}, {50, 40}});
  MasterLists[0].back()->StrData = 0;
  TEventDetail& line = Object({TEventKind::ekLine, 1.25f, kPage1, {0, 0, 50, 50}, {0, 0}, {50, 50}});
  Object({TEventKind::ekEllipse, 1.5f, kPage1, {5, 5, 60, 40}, {5, 5}, {65, 45}});
  TEventDetail& both = Object({TEventKind::ekBArrow, 1.75f, kPage1, {10, 10, 100, 0}, {10, 10}, {110, 10}});
  Object({TEventKind::ekEArrow, 2.0f, kPage1, {10, 50, 100, 0}, {10, 50}, {110, 50}});
  TEventDetail& pen = Object({TEventKind::ekBrush, 2.25f, kPage1, {20, 20, 40, 0}, {20, 20}, {60, 20}});
  PenPoints(pen.EventID, {{TMouseBtn::mobDown, 2.25f, {20, 20}},
                          {TMouseBtn::mobMove, 2.5f, {40, 20}},
                          {TMouseBtn::mobUp, 2.75f, {60, 20}}});
  // The eraser is put together by hand: a master, a detail with the same EventID that carries the
  // width, and the points of its path. The shared EventID is what joins the three.
  TEventMaster& eraserMaster = Master(TEventKind::ekFreeEraser, 3.0f, kPage1);
  auto eraserDetail = std::make_unique<TEventDetail>();
  eraserDetail->EventID = eraserMaster.EventID;
  eraserDetail->PenWidth = 12;
  DetailLists[0].push_back(std::move(eraserDetail));
  ErasePoints(eraserMaster.EventID, {{TMouseBtn::mobDown, 3.0f, {30, 20}},
                                     {TMouseBtn::mobMove, 3.125f, {40, 20}},
                                     {TMouseBtn::mobUp, 3.25f, {40, 20}}});
  // This record links the erased stroke to its eraser and keeps the stroke's frame at the time of
  // erasing. With that frame the erased points can follow the stroke when it is moved or resized
  // later.
  auto sub = std::make_unique<TEventDetailSub>();
  sub->EventID = pen.EventID;
  sub->EraseID = eraserMaster.EventID;
  sub->BoundRF = pen.OriginRF;
  sub->Size = 12;
  DetailSubLists[0].push_back(std::move(sub));
  Edit(TEventKind::ekMove, 4.0f, kPage1, image, TEventKind::ekImage, {20, 20, 40, 30});
  // The frame goes from 40 to 80 wide and from y = 20 to y = 40, so distances from the left edge
  // double. The stroke has no height, so its points merely shift down.
  Edit(TEventKind::ekResize, 5.0f, kPage1, pen, TEventKind::ekBrush, {20, 40, 80, 0});
  Edit(TEventKind::ekRotate, 6.0f, kPage1, line, TEventKind::ekLine, {0, 0, 50, 50}, 45);
  Edit(TEventKind::ekMove, 7.0f, kPage1, both, TEventKind::ekBArrow, {20, 20, 100, 0});
  Visit(TEventKind::ekNoteChange, 8.0f, kPage2);
  Visit(TEventKind::ekNoteChange, 9.0f, kPage1);
  const auto files = Build();

  const fs::path folder = FreshDir("kinds");
  html5::WriteHtml5(files, folder);
  for (const char* name : {"0.js", "8000.js", "9000.js"}) EXPECT_EQ(NodeCheck(folder / name), "") << name;

  const THtml5File* first = File(files, "0.js");
  EXPECT_TRUE(HasLine(first, "var xArr = new Array(0, 50);"));
  EXPECT_TRUE(
      HasLine(first, R"~(drawShape(context, -1, "ellipse", 0, 1, 0, 3, "#FF0000", 5, 5, 60, 40, 0, 0); })~"));
  // The start of the erasing gets its position as arguments in the timer call, while the following
  // move has its point written into the function body.
  EXPECT_TRUE(HasLine(first, R"~(setTimeout("eraserDown_3000(30, 20)", calcTime(3000 - bt));)~"));
  EXPECT_TRUE(HasLine(first, "\tdoEraser(context, -1, 40, 20, 12); }"));
  // A double arrow carries both heads; an end arrow one.
  std::size_t six = 0, four = 0;
  // Commas stand in for a count of values: five commas mean six x positions for the double arrow,
  // three mean four for the end arrow.
  for (const std::string& l : first->Lines) {
    if (l.starts_with("var xArr = new Array(") && std::count(l.begin(), l.end(), ',') == 5) ++six;
    if (l.starts_with("var xArr = new Array(") && std::count(l.begin(), l.end(), ',') == 3) ++four;
  }
  EXPECT_GE(six, 1u);
  EXPECT_GE(four, 1u);
  // At the last visit the brush stroke stands resized, with its erasure
  // carried along, and the turned line turns about its frame's centre.
  const THtml5File* last = File(files, "9000.js");
  // The stroke's start at (20, 20) is on the left edge, so it moves down to (20, 40). The point at
  // (40, 20) is 20 from the edge, which doubles to 40 and gives (60, 40).
  EXPECT_TRUE(HasLine(last, "dp(20, 40);"));
  EXPECT_TRUE(HasLine(last, "mp(mdContext, 60, 40, Xs, Ys);"));
  // The erased point (40, 20) takes the same path as the stroke's point and lands on (60, 40),
  // while the eraser's width of 12 is not scaled.
  EXPECT_TRUE(HasLine(last, "doEraser(mdContext, -1, 60, 40, 12);"));
  EXPECT_TRUE(HasLine(
      last, R"~(drawShape(mdContext, -1, "line", 45.00, 1, 0, 3, "#FF0000", 0, 0, 50, 50, xArr, yArr);)~"));
  // The picture was moved at 4 s, so the visit at 9 s draws it at (20, 20) with its size unchanged
  // and its angle in two decimals.
  EXPECT_TRUE(HasLine(last, R"~(drawImage(bgContext, -1, 0.00, 20, 20, 40, 30, "./img_1.png");)~"));
}

}  // namespace
}  // namespace veltra::test
