// The fixed parts of the replay's two pages: the canvases, the page table
// of the lesson's page visits, and the script library that draws what the
// event scripts schedule (the smoothing pen, the eraser, shapes, arrows,
// images, page changes) and keeps the media in step with the host. While
// the replay runs, its timers go through the replay's clock (ReplayClock.h),
// which runs them in the lesson's order however late the browser is.
#include <cstdio>
#include <string_view>

#include "ReplayClock.h"
#include "board/html5/Html5Export.h"
#include "board/html5/Html5Text.h"

namespace veltra::html5 {
namespace {

// The library as the pages carry it. A leading run of four blanks stands
// for one tab; shorter runs stay blanks.
constexpr std::string_view kCanvasSetup = R"JS(bgCanvas = document.getElementById("bgCanvas");
canvas = document.getElementById("canvas");
mdCanvas = document.getElementById("mdCanvas");
bgContext = bgCanvas.getContext("2d");
context = canvas.getContext("2d");
mdContext = mdCanvas.getContext("2d");
var Xs = new Array();
var Ys = new Array();
var mp_x = new Array();
var mp_y = new Array();
var lastX, lastY, OldX, OldY, Oldnx, Oldny, mpn;
var ataT = new Array(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
var jumpTime = Number(Request("jumpTime"));
var pause = Request("pause");
var prevEraserPos = new Array();
var bt = 0;
var globalIndex = 0;
var currNote = -1;
var currNoteName = "";
var imageQueue = Promise.resolve();
if (!(jumpTime >= 0)) {
    jumpTime = 0;
}
)JS";

// The pen smooths over a window of ten points. dp fills the window with the pen-down point, so it
// must run before mp. calcSpline weighs the window with a fixed degree-9 blend at T = 0.80: slots
// 7 and 8 count about 0.30 each and slot 9 about 0.13, so the drawn line trails the recorded one.
// mp fills the arrays it is given but draws Xs and Ys, so callers must pass those two. doEraser
// ends on exact equality and needs whole-number positions. queueImage starts loading at once but
// draws in the order asked; a failed image arrives as null and does not stop the queue.
constexpr std::string_view kLibraryDrawing = R"JS(function FillMPoint(x, y) {
    mpn = 0;
    for (var i = 0; i < 10; i++) {
        mp_x[i] = x;
        mp_y[i] = y;
    }
}
function UpdateMPoint() {
    for (var i = 0; i < 9; i++) {
        mp_x[i] = mp_x[i + 1];
        mp_y[i] = mp_y[i + 1];
    }
    mpn = 9;
}
function dp(x, y) {
    OldX = x;
    OldY = y;
    Oldnx = x;
    Oldny = y;
    FillMPoint(x, y);
    lastX = x;
    lastY = y;
}
function mp(ctx, X, Y, resultMovePenX, resultMovePenY) {
    resultMovePenX.length = 0;
    resultMovePenY.length = 0;
    mp_x[mpn] = X;
    mp_y[mpn] = Y;
    var s = calcSpline();
    UpdateMPoint();
    var dX = s[0] - Oldnx;
    var dY = s[1] - Oldny;
    var Step = Math.max(Math.abs(dX), Math.abs(dY));
    Step = Step + 0.000001;
    var stepX = dX / Step;
    var stepY = dY / Step;
    var px = Oldnx;
    var py = Oldny;
    for (var c = 0; c < Step; c++) {
        px = px + stepX;
        py = py + stepY;
        resultMovePenX.push(px);
        resultMovePenY.push(py);
    }
    if (Step < 0.60){
        Oldnx = s[0];
        Oldny = s[1];
    } else {
        Oldnx = px;
        Oldny = py;
    }
    OldX = X;
    OldY = Y;
    drawFreeLine(ctx, 1, 0, Xs, Ys);
}
function UpPen(ctx, x, y){
    ctx.closePath();
}
function calcSpline() {
    T = 0.80;
    ataN = 9;
    ataK = 10;
    var Nik = new Array(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    var tempN = new Array(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (var k = 2; k <= ataK; k++) {
        for (var i = 0; i <= ataN + ataK - 2; i++) {
            var b0, b1;
            if (k == 2) {
                b0 = (ataT[i] == T || (ataT[i] <= T && T < ataT[i + 1])) ? 1 : 0;
                b1 = (ataT[i + 1] == T || (ataT[i + 1] <= T && T < ataT[i + 2])) ? 1 : 0;
            } else {
                b0 = Nik[i];
                b1 = Nik[i + 1];
            }
            var d0 = ataT[i + k - 1] - ataT[i];
            var d1 = ataT[i + k] - ataT[i + 1];
            var left = d0 == 0 ? 0 : ((T - ataT[i]) * b0) / d0;
            var right = d1 == 0 ? 0 : ((ataT[i + k] - T) * b1) / d1;
            tempN[i] = left + right;
        }
        for (var j = 0; j < 10; j++) {
            Nik[j] = tempN[j];
        }
    }
    var sx = 0;
    var sy = 0;
    for (var n = 0; n < 10; n++) {
        sx = sx + Nik[n] * mp_x[n];
        sy = sy + Nik[n] * mp_y[n];
    }
    return [sx, sy];
}
function doEraser(ctx, noteIndex, X, Y, ew) {
    var XPos = prevEraserPos[0];
    var YPos = prevEraserPos[1];
    if (XPos === undefined || YPos === undefined) {
        XPos = X;
        YPos = Y;
    }
    var dx = Math.abs(X - XPos);
    var dy = Math.abs(Y - YPos);
    var sx = XPos < X ? 1 : -1;
    var sy = YPos < Y ? 1 : -1;
    var err = dx - dy;
    while (true) {
        ctx.clearRect(Math.round(XPos - (ew / 2)), Math.round(YPos - (ew / 2)), ew, ew);
        if (XPos == X && YPos == Y) {
            break;
        }
        var e2 = 2 * err;
        if (e2 > -dy) {
            err = err - dy;
            XPos = XPos + sx;
        }
        if (e2 < dx) {
            err = err + dx;
            YPos = YPos + sy;
        }
    }
    prevEraserPos[0] = X;
    prevEraserPos[1] = Y;
}
function queueImage(imgName, draw) {
    var loaded = new Promise(function(resolve) {
        var img = new Image();
        img.onload = function() { resolve(img); };
        img.onerror = function() { resolve(null); };
        img.src = imgName;
    });
    imageQueue = imageQueue.then(function() { return loaded; }).then(draw).then(null, function() {});
}
function changeNote(ctx, noteIndex, imgName) {
    currNote = noteIndex;
    currNoteName = imgName;
    context.clearRect(0, 0, canvas.width, canvas.height);
    queueImage(imgName, function(img) {
        ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
        if (img) {
            ctx.drawImage(img, 0, 0);
        }
    });
}
function setCanvas(ctx, noteIndex, alpha, joinType, capType, penWidth, color) {
    ctx.lineJoin = joinType;
    ctx.lineCap = capType;
    ctx.globalAlpha = alpha;
    ctx.lineWidth = Number(penWidth);
    ctx.strokeStyle = color;
}
function distanceOfTwoPoints(x1, y1, x2, y2) {
    return Math.sqrt(Math.pow(x2 - x1, 2) + Math.pow(y2 - y1, 2));
}
function drawFreeLine(ctx, noteIndex, angle, x, y) {
  ctx.moveTo(lastX, lastY);
    for (var i = 0; i < x.length; i++) {
        var px = Math.ceil(x[i]);
        var py = Math.ceil(y[i]);
        if (distanceOfTwoPoints(lastX, lastY, px, py) < 10) {
            ctx.lineTo(px, py);
            lastX = px;
            lastY = py;
        }
    }
    ctx.stroke();
}
function drawRect(ctx, isFill, x, y, w, h) {
    if (isFill == 1) {
        ctx.fillRect(x, y, w, h);
    } else {
        ctx.strokeRect(x, y, w, h);
    }
}
function drawEllipse(ctx, isFill, x, y, w, h) {
    var kappa = .5522848;
    var ox = (w / 2) * kappa;
    var oy = (h / 2) * kappa;
    var xe = x + w;
    var ye = y + h;
    var xm = x + w / 2;
    var ym = y + h / 2;
    ctx.beginPath();
    ctx.moveTo(x, ym);
    ctx.bezierCurveTo(x, ym - oy, xm - ox, y, xm, y);
    ctx.bezierCurveTo(xm + ox, y, xe, ym - oy, xe, ym);
    ctx.bezierCurveTo(xe, ym + oy, xm + ox, ye, xm, ye);
    ctx.bezierCurveTo(xm - ox, ye, x, ym + oy, x, ym);
    ctx.closePath();
    if (isFill == 1) {
        ctx.fill();
    } else {
        ctx.stroke();
    }
}
function drawLine(ctx, xArr, yArr) {
    ctx.beginPath();
    ctx.moveTo(xArr[0], yArr[0]);
    ctx.lineTo(xArr[1], yArr[1]);
    ctx.closePath();
    ctx.stroke();
}
function drawArrow(ctx, xArr, yArr) {
    drawLine(ctx, xArr, yArr);
    ctx.beginPath();
    ctx.moveTo(xArr[2], yArr[2]);
    ctx.lineTo(xArr[1], yArr[1]);
    ctx.lineTo(xArr[3], yArr[3]);
    ctx.stroke();
    if (xArr.length > 5) {
        ctx.beginPath();
        ctx.moveTo(xArr[4], yArr[4]);
        ctx.lineTo(xArr[0], yArr[0]);
        ctx.lineTo(xArr[5], yArr[5]);
        ctx.stroke();
    }
}
function drawImage(ctx, noteIndex, angle, x, y, w, h, imgName) {
    queueImage(imgName, function(img) {
        if (!img) {
            return;
        }
        ctx.save();
        if (angle != 0) {
            ctx.translate(x + w / 2, y + h / 2);
            ctx.rotate(angle * Math.PI / 180);
            ctx.translate(-(x + w / 2), -(y + h / 2));
        }
        ctx.drawImage(img, x, y, w, h);
        ctx.restore();
    });
}
function drawShape(ctx, noteIndex, type, angle, alpha, isFill, penWidth, color, x, y, w, h, xArr, yArr) {
    ctx.lineJoin = "round";
    ctx.lineCap = "round";
    ctx.globalAlpha = alpha;
    ctx.lineWidth = penWidth;
    ctx.strokeStyle = color;
    ctx.fillStyle = color;
    if (angle != 0) {
        ctx.save();
        ctx.translate(x + w / 2, y + h / 2);
        ctx.rotate(angle * Math.PI / 180);
        ctx.translate(-(x + w / 2), -(y + h / 2));
    }
    if (type == "rect") {
        drawRect(ctx, isFill, x, y, w, h);
    } else if (type == "ellipse") {
        drawEllipse(ctx, isFill, x, y, w, h);
    } else if (type == "line") {
        drawLine(ctx, xArr, yArr);
    } else if (type == "arrow") {
        drawArrow(ctx, xArr, yArr);
    }
    if (angle != 0) {
        ctx.restore();
    }
}
)JS";

// Names match without regard to case, and a missing name gives "". For
// "main.php?jumpTime=30500&pause=false", Request("jumpTime") gives "30500". The address is
// unescaped before it is split, so an escaped "&" or "=" inside a value splits it too. The canvas
// setup turns the result into a number: "" becomes 0, and text that is no number fails its test
// and is set to 0. A missing pause is not "false", so the page then stands still instead of
// playing.
constexpr std::string_view kLibraryRequest = R"JS(function Request(valuename) {
    var address = unescape(String(window.location.href));
    var hash = address.indexOf("#");
    if (hash >= 0) {
        address = address.substring(0, hash);
    }
    var at = address.indexOf("?");
    if (at < 0) {
        return "";
    }
    var pairs = address.substring(at + 1).split("&");
    for (var i = 0; i < pairs.length; i++) {
        var pair = pairs[i].split("=");
        if (pair[0].toUpperCase() == String(valuename).toUpperCase()) {
            return pair.length > 1 ? pair[1] : "";
        }
    }
    return "";
}
)JS";

// The pages' scripts run in the order asked for, however they arrive: a
// page's script that ran after the next page's would draw on that page.
// While the replay runs, the next page's script is fetched as soon as the
// current one is asked for, so that a slow server or a busy browser does
// not hold the page change back; it runs only at its time.
constexpr std::string_view kLibraryTiming = R"JS(function appendScript(page) {
    var script = document.createElement("script");
    script.async = false;
    script.src = page;
    document.getElementsByTagName("head")[0].appendChild(script);
}
function fetchNextPage() {
    if (pause != "false" || globalIndex >= noteChangePage.length) {
        return;
    }
    var link = document.createElement("link");
    link.rel = "preload";
    link.as = "script";
    link.href = noteChangePage[globalIndex];
    document.getElementsByTagName("head")[0].appendChild(link);
}
function include() {
    if (noteChangeTime.length == 0) {
        noteChangeTime.push(0);
    }
    if (globalIndex >= noteChangePage.length) {
        return;
    }
    bt = noteChangeTime[globalIndex];
    appendScript(noteChangePage[globalIndex]);
    globalIndex += 1;
    fetchNextPage();
}
function include2(page, time) {
    bt = time;
    appendScript(page);
    fetchNextPage();
}
function calcTime(playTime) {
    if (pause == "false") {
        return playTime;
    }
    if (playTime <= 0) {
        return playTime;
    }
    return 86400000;
}
function loadJumpTimeNote(noteIndex) {
    if (noteIndex >= noteChangePage.length) {
        return;
    }
    if (pause == "false") {
        globalIndex = noteIndex + 1;
        include2(noteChangePage[noteIndex], jumpTime);
        for (var i = noteIndex + 1; i < noteChangeTime.length; i++) {
            var t = noteChangeTime[i];
            setTimeout(function(){ include() }, calcTime(t - jumpTime));
        }
    } else {
        bt = jumpTime;
        appendScript(noteChangePage[noteIndex]);
    }
}
)JS";

constexpr std::string_view kSyncMedia = R"JS(function syncMedia(time) {
    var agent = navigator.userAgent.toLowerCase();
    if (agent.indexOf("android") >= 0) {
        if (typeof HybridApp != "undefined")
            HybridApp.setMessage(time);}
    else if (agent.indexOf("iphone") >= 0 || agent.indexOf("ipad") >= 0) {
        document.location = "vidtime://" + time;
    }
}
)JS";

// Here the page holds the video itself, so the function moves it instead of telling the host. The
// time is in milliseconds, currentTime in seconds. For an event at 30500 the video is left alone
// between 30.4 and 32.2 seconds; outside that range it is set to 31.8. The tolerance keeps small
// drifts from causing a seek at each event. Events at or before jumpTime are passed over, since
// they are redrawn for the jump and do not mark the playing position.
constexpr std::string_view kSyncMediaIOS = R"JS(function syncMedia(time) {
    if (time > jumpTime) {
        setTimeout(function() {
            if (video.currentTime > ((time/1000)+(1.7)) || video.currentTime < ((time/1000)-(0.1))){
                video.currentTime = time/1000+(1.3);
            }
        }, 1);
    }
}
)JS";

// A jump looks from the end of the table for the visit that was open at jumpTime. With times 0,
// 30490 and 60990 and a jump to 45000, index 2 fails its first test and passes the second, so
// visit 1 is loaded. The first round compares with an undefined entry, which is false, and goes
// on. Without a jump, each visit gets a timer; when paused, calcTime puts those after time 0 a day
// away. The timers call include(), which takes the visit at globalIndex and not its own, so they
// must fire in table order.
constexpr std::string_view kStartUp = R"JS(if (jumpTime > 0) {
    for (var i = noteChangeTime.length; i >= 0; i--) {
        if (i > 0 && jumpTime >= noteChangeTime[i]) {
            loadJumpTimeNote(i);
            break;
        }
        if (i > 0 && noteChangeTime[i - 1] <= jumpTime && jumpTime <= noteChangeTime[i]) {
            loadJumpTimeNote(i - 1);
            break;
        }
        if (i == 0) {
            loadJumpTimeNote(0);
        }
    }
} else {
    globalIndex = 0;
    for (var i = 0; i < noteChangeTime.length; i++) {
        var t = noteChangeTime[i];
        setTimeout(function(){ include() }, calcTime(t - jumpTime));
    }
}
)JS";

// The last script element is left open on purpose: MakeHtml5_Header_IOS adds Request to it and
// then closes it. The timers here read jumpTime, which is set in the following script element;
// that works because they first read it after four seconds, when the page's scripts have run. The
// three canvases share one z-index, so their order in the markup decides which lies on top. Their
// size is fixed at 1280 by 800, unlike in main.php. The duration and the current position go to
// the host as addresses, in milliseconds.
constexpr std::string_view kIOSHead = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" http-equiv="Content-Type" content = "text/html; charset=utf-8"/>
<style type="text/css" media="screen">
body {
    background-color: #000000;
}
</style>
<title></title>
<link rel="stylesheet" type="text/css" href="/range.css"/>
<script language="JavaScript">
function ios_return() {
    document.location = "toApp:relationButton:ios_button";
}
</script>
<script src="/h5utils.js"></script>
<script type="text/javascript" src="/jquery.min.js"></script>
<script type="text/javascript" src="/jquery.jswipe-0.1.2.js"></script>
</head>
<body>
<div id="home" >
    <div class="toolbar" >
        <h1><div align=center> <font size=4>&nbsp;&nbsp;&nbsp; &nbsp;&nbsp;&nbsp;Orvindel</div></h1>
        <a class="button back" href="javascript:ios_return();">Back</a>
    </div>
    <div style="position:absolute;top:44px;left:0px">
        <video src="$Video.mp4" height="285" width="380" autoplay webkit-playsinline></video>
    </div>
    <div id="layer1" style="position:absolute;top:0px;left:0px"></div>
    <canvas id="bgCanvas" width = "1280" height="800"  style="position:absolute;top:44px;left:382px; border: 0px solid black; pointer-events: none; z-index: 0;"></canvas>
    <canvas id="canvas" width = "1280" height="800"  style="position:absolute;top:44px;left:382px; border: 0px solid black; pointer-events: none; z-index: 0;"></canvas>
    <canvas id="mdCanvas" width = "1280" height="800"  style="position:absolute;top:44px;left:382px; border: 0px solid black; pointer-events: none; z-index: 0;"></canvas>
    <p id="controls">
        <span id="position" style="font-size:15px;">00:00</span> / <span id="duration" style="font-size:15px;"></span><br>
    </p>
</div>
</body>
</html>
<script language="JavaScript">
var video = document.getElementsByTagName("video")[0];
var positionText = document.getElementById("position");
var durationText = document.getElementById("duration");
addEvent(video, "canplay", function() {
  video.muted = true;
    durationText.innerHTML = parseInt(this.duration*1000);
});
addEvent(video, "timeupdate", function() {
    positionText.innerHTML = parseInt(video.currentTime * 1000);
});
setTimeout(function() { video.play(); }, 3000);
setTimeout(function() { video.currentTime = 4 + jumpTime / 1000; video.play(); }, 4000);
setTimeout(function() { video.currentTime = 7 + jumpTime / 1000; video.play(); }, 7000);
setTimeout(function() { video.currentTime = 10; video.play(); }, 10000);
setTimeout(function() { video.currentTime = 12 + jumpTime / 1000; video.play(); }, 12000);
function reportDuration() {
    document.location = "vidtime://" + (video.duration * 1000);
}
setTimeout(reportDuration, 4000);
setTimeout(reportDuration, 7000);
setTimeout(reportDuration, 10000);
setTimeout(reportDuration, 12000);
setTimeout(reportDuration, 15000);
setTimeout(reportDuration, 18000);
setTimeout(reportDuration, 25000);
setInterval(function() { document.location = "vidcur://" + (video.currentTime * 1000); }, 1000);
)HTML";

// The text's lines, each leading run of four blanks made a tab.
void AppendLines(TStringList& list, std::string_view text) {
  // A text that ends with a line feed is used up by its last line, so no blank line is added after
  // it. An empty line inside the text is kept.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // When no line feed is left, end is npos and substr takes the rest of the text.
    std::string_view line = text.substr(0, end);
    std::string out;
    // substr on a shorter line gives what is there, so the test simply fails near the line's end.
    // Six leading blanks become one tab and two blanks; blanks after the first other character are
    // not touched.
    while (line.substr(0, 4) == "    ") {
      out += '\t';
      line.remove_prefix(4);
    }
    out += line;
    list.push_back(std::move(out));
    // Needed before the next step: npos + 1 wraps to 0, nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Decides which events get a row in the page table. The start of the recording counts as a visit
// because it opens the first page; events with a negative time are left out.
bool IsPageVisit(const TEventMaster& M) {
  return (M.Kind == TEventKind::ekNoteChange || M.Kind == TEventKind::ekStartRec) && M.MediaPos >= 0;
}

// Writes two arrays that belong together by index: when a visit is due and which script draws it.
// The rows keep the order of the list and are not sorted, while the start-up search and include()
// rely on rising times, so the list has to be in time order. Two visits in the same millisecond
// give two rows that name the same script.
void AppendPageTable(TStringList& Html, const TObjectList<TEventMaster>& masters) {
  std::string times, pages;
  for (const auto& M : masters) {
    if (!M || !IsPageVisit(*M)) continue;
    if (!times.empty()) times += ", ";
    // A visit is due 10 ms before its rounded time, while its script keeps the full time in its
    // name: 30500 gives 30490 and "./30500.js". A visit at exactly 0 stays 0. One within the first
    // 10 ms becomes negative, which calcTime passes through, so it runs at once even when paused.
    times += std::to_string(M->MediaPos == 0 ? 0 : PageTime(M->MediaPos) - 10);
    // The name must be made with the same rounding as the script file's own name, or the page
    // would ask for a file that does not exist.
    pages += Format(", \"./%d.js\"", PageTime(M->MediaPos));
  }
  // The list opens with the blank that followed the dropped comma.
  if (!pages.empty()) pages.erase(0, 1);
  Html.push_back("var noteChangeTime = new Array(" + times + ");");
  Html.push_back("var noteChangePage = new Array(" + pages + ");");
}

}  // namespace

// Writes main.php as far as the start-up block and leaves the script element open. All the script
// blocks share that one element, so their function declarations are known before its first
// statement runs; this is why the canvas setup can call Request although its text follows later.
void MakeHtml5_Header(TStringList& Html, const THtml5Input& input, const TObjectList<TEventMaster>& masters) {
  const int W = input.Width, H = input.Height;
  Html.push_back("<html>");
  Html.push_back("<head>");
  Html.push_back(R"(<meta name="viewport" http-equiv="Content-Type" content = "text/html; charset=utf-8"/>)");
  Html.push_back("<title>" + HtmlText(input.Title) + "</title>");
  Html.push_back("</head>");
  Html.push_back("<body>");
  // The frame and the canvases take the board window's size, so one canvas pixel stands for one
  // pixel of the board.
  Html.push_back(
      Format("\t<div id=\"canvasesdiv\" style=\"position: absolute; left: 0px; top: 0px; width: %dpx; "
             "height: %dpx\">",
             W, H));
  // The ids must match those the canvas setup looks up. The z-index puts bgCanvas at the bottom
  // and mdCanvas on top. std::pair deduces a plain character pointer from each literal, so the
  // three entries have one type despite their different lengths, as the braced list requires.
  for (const auto& [id, z] : {std::pair{"bgCanvas", 0}, std::pair{"canvas", 1}, std::pair{"mdCanvas", 2}})
    Html.push_back(
        Format("\t\t<canvas id=\"%s\" style=\"z-index: %d; position: absolute; left: 0px; top: 0px;\" "
               "width=\"%dpx\" height=\"%dpx\"> </canvas>",
               id, z, W, H));
  Html.push_back("\t</div>");
  Html.push_back("</body>");
  Html.push_back("</html>");
  // The script follows the canvases because its setup looks them up while it runs; placed earlier,
  // it would find null.
  Html.push_back(R"(<script language="javascript">)");
  // The table comes before the start-up block, which reads both arrays at once.
  AppendPageTable(Html, masters);
  AppendLines(Html, kCanvasSetup);
  AppendLines(Html, kLibraryDrawing);
  AppendLines(Html, kLibraryRequest);
  AppendLines(Html, kLibraryTiming);
  AppendLines(Html, kSyncMedia);
  // The clock stands before the start-up block because that block sets the first timers of this
  // page.
  AppendLines(Html, kReplayClockScript);
  // Must stay last: it runs immediately and uses the table, jumpTime, pause and the timing
  // functions.
  AppendLines(Html, kStartUp);
}

// Takes no input because the head carries a fixed canvas size and an empty title. Unlike main.php,
// the page is made of two script elements, and names declared in the first are global and can be
// used in the second.
void MakeHtml5_Header_IOS(TStringList& Html, const TObjectList<TEventMaster>& masters) {
  AppendLines(Html, kIOSHead);
  // Goes into the script element the head left open, so Request exists when the canvas setup in
  // the next element calls it.
  AppendLines(Html, kLibraryRequest);
  Html.push_back("</script>");
  Html.push_back(R"(<script language="javascript">)");
  AppendPageTable(Html, masters);
  AppendLines(Html, kCanvasSetup);
  AppendLines(Html, kLibraryDrawing);
  AppendLines(Html, kLibraryTiming);
  // Defines syncMedia under the same name as main.php's version, so the event scripts can serve
  // both pages unchanged. A page must carry just one of the two, since a later definition would
  // replace the earlier.
  AppendLines(Html, kSyncMediaIOS);
  AppendLines(Html, kReplayClockScript);
  // Last for the same reason as in main.php; this script element too is left open.
  AppendLines(Html, kStartUp);
}

}  // namespace veltra::html5
