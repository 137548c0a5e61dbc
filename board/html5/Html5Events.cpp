// The replay's event functions: one or more JavaScript functions per
// recorded event of slot 0 and the lines that schedule them at the event's
// media time, the page function that redraws a page as it stood at a page
// visit, and the values these lines are formed from.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "board/canvas/PageRender.h"
#include "board/html5/Html5Export.h"
#include "board/html5/Html5Text.h"
#include "platform/CodePage.h"
#include "shared/uMath.h"

namespace veltra::html5 {

struct THtml5Index {
  std::unordered_map<uint16_t, std::vector<const TFreePenPoints*>> Pen;
  std::unordered_map<uint16_t, std::vector<const TErasePoints*>> Erase;
  std::unordered_map<uint16_t, std::vector<const TModifyEvent*>> Modify;  // edits of slot 0's objects
  std::unordered_map<uint16_t, std::vector<const TEventDetailSub*>> Subs;
  std::unordered_map<uint16_t, const TEventDetail*> Details;  // the first of each EventID
  std::unordered_map<uint16_t, const TEventMaster*> Masters;  // the first of each EventID
};

namespace {

int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The centre an object turns about; a frame at the end of the coordinate
// range keeps its centre there rather than wrapping to the far side.
TPoint FrameCentre(const TMyRect& r) {
  return TPoint{Saturate32(int64_t{r.Width / 2} + r.X), Saturate32(int64_t{r.Height / 2} + r.Y)};
}

const THtml5Index& IndexOf(THtml5Run& run) {
  if (!run.Index) {
    auto index = std::make_shared<THtml5Index>();
    for (const TFreePenPoints& P : FreePenLists[0]) index->Pen[P.EventID].push_back(&P);
    for (const auto& E : ErasePointsLists[0])
      if (E) index->Erase[E->EventID].push_back(E.get());
    for (const auto& R : ModifyEventLists[0])
      if (R && R->TouchIndex == 0) index->Modify[R->DetailID].push_back(R.get());
    for (const auto& S : DetailSubLists[0])
      if (S) index->Subs[S->EventID].push_back(S.get());
    for (const auto& D : DetailLists[0])
      if (D) index->Details.emplace(D->EventID, D.get());
    for (const auto& M : MasterLists[0])
      if (M) index->Masters.emplace(M->EventID, M.get());
    run.Index = std::move(index);
  }
  return *run.Index;
}

template <typename T>
const std::vector<const T*>& Of(const std::unordered_map<uint16_t, std::vector<const T*>>& map, uint16_t id) {
  static const std::vector<const T*> none;
  const auto at = map.find(id);
  return at == map.end() ? none : at->second;
}

// The master's detail, as FindEventDetail finds it.
const TEventDetail* DetailOf(THtml5Run& run, const TEventMaster& EM) {
  if (EM.TouchIndex != 0) return FindEventDetail(&EM);
  const auto& details = IndexOf(run).Details;
  const auto at = details.find(EM.EventID);
  return at == details.end() ? nullptr : at->second;
}

constexpr const char* kCopyScratch = "context.drawImage(mdCanvas, 0, 0);";
constexpr const char* kClearScratch = "mdContext.clearRect(0, 0, canvas.width, canvas.height);";
// The live pens leave their alpha on the drawing layer; the scratch layer
// carries its own and is copied at full strength.
constexpr const char* kOpaqueCopy = "context.globalAlpha = 1;";

int ClampToInt(double ms) {
  if (!(ms > std::numeric_limits<int>::min())) return std::isnan(ms) ? 0 : std::numeric_limits<int>::min();
  if (ms >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(ms);
}

// An angle in fixed notation with two decimals, whatever the locale.
std::string Angle2(float angle) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(angle), std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return "0.00";
  return std::string(buffer, r.ptr);
}

// S(t): every tenth event after the first second keeps the host's media in
// step with the drawing.
void SyncLine(THtml5Run& run, int t) {
  if (t > 1000 && run.Html5EventCount % 10 == 0)
    run.JSRoot.push_back(Format("setTimeout(function(){ syncMedia(%d); }, calcTime(%d - bt));", t, t));
}

// The name itself when no function of this export has it yet, else the
// name with the first free suffix: two events in one millisecond must not
// define one function twice, or the first event's drawing is lost.
std::string Unique(THtml5Run& run, const std::string& base) {
  if (run.Used.insert(base).second) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (run.Used.insert(candidate).second) return candidate;
  }
}

const std::u16string* StrDataEntry(uint16_t index) {
  return index < StrDataList.size() ? &StrDataList[index] : nullptr;
}

std::string Color(const TEventDetail& D) {
  return ColorToHex(D.PenColor);
}

// The two point arrays of a line or an arrow from s to e.
void PointArrays(TStringList& out, TEventKind kind, TMyPoint s, TMyPoint e) {
  if (kind == TEventKind::ekLine) {
    out.push_back(Format("var xArr = new Array(%d, %d);", s.X, e.X));
    out.push_back(Format("var yArr = new Array(%d, %d);", s.Y, e.Y));
    return;
  }
  TPoint p1, p2;
  CalcArrow(TGPPoint{s.X, s.Y}, TGPPoint{e.X, e.Y}, p1, p2, true);
  if (kind == TEventKind::ekEArrow) {
    out.push_back(Format("var xArr = new Array(%d, %d, %d, %d);", s.X, e.X, p1.X, p2.X));
    out.push_back(Format("var yArr = new Array(%d, %d, %d, %d);", s.Y, e.Y, p1.Y, p2.Y));
    return;
  }
  TPoint q1, q2;
  CalcArrow(TGPPoint{s.X, s.Y}, TGPPoint{e.X, e.Y}, q1, q2, false);
  out.push_back(Format("var xArr = new Array(%d, %d, %d, %d, %d, %d);", s.X, e.X, p1.X, p2.X, q1.X, q2.X));
  out.push_back(Format("var yArr = new Array(%d, %d, %d, %d, %d, %d);", s.Y, e.Y, p1.Y, p2.Y, q1.Y, q2.Y));
}

bool IsRectKind(TEventKind k) {
  return k == TEventKind::ekRect || k == TEventKind::ekFillRect;
}
bool IsEllipseKind(TEventKind k) {
  return k == TEventKind::ekEllipse || k == TEventKind::ekFillEllipse;
}
bool IsArrowKind(TEventKind k) {
  return k == TEventKind::ekBArrow || k == TEventKind::ekEArrow;
}
bool IsStrokeKind(TEventKind k) {
  return k == TEventKind::ekFree || k == TEventKind::ekBrush;
}
int FillDigit(TEventKind k) {
  return k == TEventKind::ekFillRect || k == TEventKind::ekFillEllipse ? 1 : 0;
}

// One function drawn at t on the drawing layer: its lines, the last of
// which closes it.
void EmitTimed(THtml5Run& run, const char* prefix, int t, const TStringList& body) {
  const std::string base = Format("%s_%d", prefix, t);
  const std::string name = Unique(run, base);
  run.FuncNames.push_back(base + "()");
  run.JSEvent.push_back("function " + name + "() {");
  run.JSEvent.insert(run.JSEvent.end(), body.begin(), body.end());
  SyncLine(run, t);
  run.JSRoot.push_back(Format("setTimeout(\"%s()\", calcTime(%d - bt));", name.c_str(), t));
}

// The master of slot 0 with the EventID.
const TEventMaster* SlotMaster(THtml5Run& run, uint16_t id) {
  const auto& masters = IndexOf(run).Masters;
  const auto at = masters.find(id);
  return at == masters.end() ? nullptr : at->second;
}

// The object's latest modification of slot 0 at or before `until`.
const TModifyEvent* LastModification(THtml5Run& run, uint16_t id, float until) {
  const TModifyEvent* found = nullptr;
  for (const TModifyEvent* R : Of(IndexOf(run).Modify, id))
    if (R->MediaPos <= until) found = R;
  return found;
}

// The erase strokes made on the object at or before `until`, carried along
// with the object from where it stood when each was made.
void Erasures(THtml5Run& run, TStringList& out, const TEventDetail& D, const TModifyEvent& R, float until) {
  for (const TEventDetailSub* S : Of(IndexOf(run).Subs, D.EventID)) {
    const TEventMaster* eraser = SlotMaster(run, S->EraseID);
    if (eraser && eraser->MediaPos > until) continue;
    const TMyRect& from = S->BoundRF.Width != 0 || S->BoundRF.Height != 0 ? S->BoundRF : D.OriginRF;
    const TPoint fromCentre = FrameCentre(from);
    for (const TErasePoints* E : Of(IndexOf(run).Erase, S->EraseID)) {
      TMyPoint p = E->oP;
      if (S->Angle != 0) {
        const TPoint back = RotatePoint(TPoint{p.X, p.Y}, fromCentre, -S->Angle);
        p = {back.X, back.Y};
      }
      const TPoint q = MoveWithObject(p, from, R);
      if (E->MouseAction == TMouseBtn::mobDown) {
        out.push_back(Format("prevEraserPos[0] = %d;", q.X));
        out.push_back(Format("prevEraserPos[1] = %d;", q.Y));
      } else if (E->MouseAction == TMouseBtn::mobMove) {
        out.push_back(
            Format("doEraser(mdContext, %d, %d, %d, %d);", -1, q.X, q.Y, static_cast<int>(S->Size)));
      }
    }
  }
}

// The lines that redraw one object on the scratch layer as it stood at
// `until`: with its latest modification R when it has one, else as drawn.
void DrawObject(THtml5Run& run, TStringList& out, TEventKind kind, const TEventDetail& D, uint16_t strData,
                const TModifyEvent* R, float until, int NoteIndex) {
  const std::string alpha = GetTransparent(D), color = Color(D);
  const int pw = D.PenWidth;
  const TMyRect& frame = R ? R->BoundRF : D.OriginRF;
  const std::string angle = R ? Angle2(R->Angle) : "0";
  const TMyPoint s = R ? R->msP : D.osP, e = R ? R->meP : D.oeP;
  if (R) kind = R->Kind, strData = R->StrData;

  if (kind == TEventKind::ekImage) {
    if (const std::u16string* name = StrDataEntry(strData))
      out.push_back(Format("drawImage(bgContext, %d, %s, %d, %d, %d, %d, \"./%s\");", NoteIndex,
                           angle.c_str(), frame.X, frame.Y, static_cast<int>(frame.Width),
                           static_cast<int>(frame.Height), JsFileName(*name).c_str()));
  } else if (IsStrokeKind(kind)) {
    for (const TFreePenPoints* P : Of(IndexOf(run).Pen, D.EventID)) {
      const TPoint p = R ? MoveWithObject(P->oP, D.OriginRF, *R) : TPoint{P->oP.X, P->oP.Y};
      if (P->MouseAction == TMouseBtn::mobDown) {
        out.push_back(Format("setCanvas(mdContext, %d, %s, \"round\",\"round\",\"%d\",\"#%s\");", NoteIndex,
                             alpha.c_str(), pw, color.c_str()));
        out.push_back(Format("dp(%d, %d);", p.X, p.Y));
        // Each stroke its own path: the next stroke's colour must not
        // repaint this one.
        out.push_back("mdContext.beginPath();");
      } else if (P->MouseAction == TMouseBtn::mobMove) {
        out.push_back(Format("mp(mdContext, %d, %d, Xs, Ys);", p.X, p.Y));
      }
    }
  } else if (kind == TEventKind::ekLine || IsArrowKind(kind)) {
    PointArrays(out, kind, s, e);
    // A turned line or arrow turns about the centre of its frame.
    const TMyRect box = R ? frame : TMyRect{};
    out.push_back(
        Format("drawShape(mdContext, %d, \"%s\", %s, %s, 0, %d, \"#%s\", %d, %d, %d, %d, xArr, yArr);",
               NoteIndex, kind == TEventKind::ekLine ? "line" : "arrow", angle.c_str(), alpha.c_str(), pw,
               color.c_str(), box.X, box.Y, static_cast<int>(box.Width), static_cast<int>(box.Height)));
  } else if (IsRectKind(kind) || IsEllipseKind(kind)) {
    out.push_back(Format("drawShape(mdContext, %d, \"%s\", %s, %s, %d, %d, \"#%s\", %d, %d, %d, %d, 0, 0);",
                         NoteIndex, IsRectKind(kind) ? "rect" : "ellipse", angle.c_str(), alpha.c_str(),
                         FillDigit(kind), pw, color.c_str(), frame.X, frame.Y, static_cast<int>(frame.Width),
                         static_cast<int>(frame.Height)));
  } else if (kind == TEventKind::ekFreeEraser && !R) {
    for (const TErasePoints* E : Of(IndexOf(run).Erase, D.EventID)) {
      if (E->MouseAction == TMouseBtn::mobDown) {
        out.push_back(Format("prevEraserPos[0] = %d;", E->oP.X));
        out.push_back(Format("prevEraserPos[1] = %d;", E->oP.Y));
      } else if (E->MouseAction == TMouseBtn::mobMove) {
        out.push_back(Format("doEraser(mdContext, %d, %d, %d, %d);", NoteIndex, E->oP.X, E->oP.Y, pw));
      }
    }
  }
  if (R) Erasures(run, out, D, *R, until);
}

}  // namespace

// ---------------------------------------------------------------- values

std::string ColorToHex(TColor Color) {
  return Format("%02X%02X%02X", static_cast<unsigned>(Color & 0xFF),
                static_cast<unsigned>((Color >> 8) & 0xFF), static_cast<unsigned>((Color >> 16) & 0xFF));
}

std::string GetTransparent(const TEventDetail& ED) {
  return ED.Transparent == 255 ? "1" : "0.5";
}

int EventTime(float MediaPos) {
  if (!(MediaPos > 0)) return 0;
  return ClampToInt(std::trunc(static_cast<double>(MediaPos) * 1000.0));
}

int PageTime(float MediaPos) {
  if (std::isnan(MediaPos)) return 0;
  const double ms = static_cast<double>(MediaPos) * 1000.0;
  if (!(std::abs(ms) < 2e9)) return ClampToInt(ms);
  return static_cast<int>(Round(ms));
}

std::string HtmlText(std::u16string_view text) {
  std::string out;
  for (char c : platform::Utf16ToUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The text is one line of the page: a control character (a line
        // break, a NUL) shows as the space a browser would make of it.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
  }
  return out;
}

std::string JsFileName(std::u16string_view name) {
  std::string out;
  for (char16_t c : name) {
    switch (c) {
      // Characters that end or change a relative address.
      case u'%':
        out += "%25";
        continue;
      case u'#':
        out += "%23";
        continue;
      case u'?':
        out += "%3F";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'"':
        out += "\\\"";
        continue;
      case u'\'':
        out += "\\'";
        continue;
      case u'<':
        out += "\\x3C";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
      out += Format("\\u%04X", static_cast<unsigned>(c));
      continue;
    }
    out += platform::Utf16ToUtf8(std::u16string_view(&c, 1));
  }
  return out;
}

TPoint MoveWithObject(TMyPoint p, const TMyRect& origin, const TModifyEvent& R) {
  const TMyRect& B = R.BoundRF;
  // Every sum is formed in 64 bits (a difference of two stored coordinates
  // times a 16-bit size stays below 2^50) and a point that lands beyond the
  // 32-bit range stops at its end, as the rotation below does, instead of
  // wrapping to the far side of the page.
  // A frame without width or height cannot be scaled: the object only moved.
  const int32_t x1 =
      origin.Width == 0
          ? Saturate32(int64_t{p.X} - origin.X + B.X)
          : Saturate32(Round(static_cast<double>((int64_t{p.X} - origin.X) * B.Width) / origin.Width + B.X));
  const int32_t y1 =
      origin.Height == 0
          ? Saturate32(int64_t{p.Y} - origin.Y + B.Y)
          : Saturate32(
                Round(static_cast<double>((int64_t{p.Y} - origin.Y) * B.Height) / origin.Height + B.Y));
  return RotatePoint(TPoint{x1, y1}, FrameCentre(B), R.Angle);
}

// ---------------------------------------------------------------- live events

void MakeHtml5_Image(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  const TEventDetail* D = DetailOf(run, EM);
  const std::u16string* name = StrDataEntry(EM.StrData);
  if (!D || !name) return;
  const TMyRect& r = D->OriginRF;
  EmitTimed(run, "image", EventTime(EM.MediaPos),
            {Format("drawImage(bgContext, %d, 0, %d, %d, %d, %d, \"./%s\"); }", NoteIndex, r.X, r.Y,
                    static_cast<int>(r.Width), static_cast<int>(r.Height), JsFileName(*name).c_str())});
}

namespace {
void MakeBoxShape(const TEventMaster& EM, THtml5Run& run, int NoteIndex, const char* type) {
  const TEventDetail* D = DetailOf(run, EM);
  if (!D) return;
  const TMyRect& r = D->OriginRF;
  EmitTimed(
      run, type, EventTime(EM.MediaPos),
      {Format("drawShape(context, %d, \"%s\", 0, %s, %d, %d, \"#%s\", %d, %d, %d, %d, 0, 0); }", NoteIndex,
              type, GetTransparent(*D).c_str(), FillDigit(EM.Kind), static_cast<int>(D->PenWidth),
              Color(*D).c_str(), r.X, r.Y, static_cast<int>(r.Width), static_cast<int>(r.Height))});
}

void MakePointShape(const TEventMaster& EM, THtml5Run& run, int NoteIndex, const char* type) {
  const TEventDetail* D = DetailOf(run, EM);
  if (!D) return;
  TStringList body;
  PointArrays(body, EM.Kind, D->osP, D->oeP);
  body.push_back(Format("drawShape(context, %d, \"%s\", 0, %s, 0, %d, \"#%s\", 0, 0, 0, 0, xArr, yArr); }",
                        NoteIndex, type, GetTransparent(*D).c_str(), static_cast<int>(D->PenWidth),
                        Color(*D).c_str()));
  EmitTimed(run, type, EventTime(EM.MediaPos), body);
}
}  // namespace

void MakeHtml5_Rect(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  MakeBoxShape(EM, run, NoteIndex, "rect");
}

void MakeHtml5_Ellipse(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  MakeBoxShape(EM, run, NoteIndex, "ellipse");
}

void MakeHtml5_Line(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  MakePointShape(EM, run, NoteIndex, "line");
}

void MakeHtml5_Arrow(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  MakePointShape(EM, run, NoteIndex, "arrow");
}

void MakeHtml5_Free(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  const TEventDetail* D = DetailOf(run, EM);
  if (!D) return;
  const std::string alpha = GetTransparent(*D), color = Color(*D);
  // Only a stroke that opened a function of its own closes one.
  bool open = false;
  for (const TFreePenPoints* P : Of(IndexOf(run).Pen, EM.EventID)) {
    const int tp = EventTime(P->MediaPos);
    const std::string base = Format("free_%d", tp);
    switch (P->MouseAction) {
      case TMouseBtn::mobDown: {
        const std::string name = Unique(run, base);
        run.FuncNames.push_back(base + "()");
        run.JSEvent.push_back("function " + name + "() {");
        run.JSEvent.push_back(Format("setCanvas(context, %d, %s, \"round\",\"round\",\"%d\",\"#%s\"); ",
                                     NoteIndex, alpha.c_str(), D->PenWidth + 1, color.c_str()));
        run.JSEvent.push_back(Format("dp(%d, %d);", P->oP.X, P->oP.Y));
        run.JSEvent.push_back("context.beginPath();}");
        SyncLine(run, tp);
        run.JSRoot.push_back(Format("setTimeout(\"%s()\", calcTime(%d - bt));", name.c_str(), tp));
        run.Html5EventCount += 1;
        open = true;
        break;
      }
      case TMouseBtn::mobMove: {
        if (!open) break;
        if (!run.FuncNames.empty() && run.FuncNames.back() == base + "()") break;
        const std::string name = Unique(run, base);
        run.JSEvent.push_back("function " + name + "() {");
        run.JSEvent.push_back(Format("mp(context, %d, %d, Xs, Ys);}", P->oP.X, P->oP.Y));
        SyncLine(run, tp);
        run.JSRoot.push_back(Format("setTimeout(\"%s()\", calcTime(%d - bt));", name.c_str(), tp));
        run.FuncNames.push_back(base + "()");
        run.Html5EventCount += 1;
        break;
      }
      case TMouseBtn::mobUp:
        if (open && !run.JSEvent.empty()) {
          run.JSEvent.back().pop_back();
          run.JSEvent.push_back("UpPen(context, 0, 0); }");
          open = false;
        }
        break;
      default:
        break;
    }
  }
}

void MakeHtml5_FreeEraser(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  const TEventDetail* D = DetailOf(run, EM);
  if (!D) return;
  for (const TErasePoints* E : Of(IndexOf(run).Erase, EM.EventID)) {
    const int te = EventTime(E->MediaPos);
    if (E->MouseAction == TMouseBtn::mobDown) {
      const std::string name = Unique(run, Format("eraserDown_%d", te));
      run.JSEvent.push_back("function " + name + "(x, y) {");
      run.JSEvent.push_back("prevEraserPos[0] = x;");
      run.JSEvent.push_back("prevEraserPos[1] = y;}");
      run.JSRoot.push_back(
          Format("setTimeout(\"%s(%d, %d)\", calcTime(%d - bt));", name.c_str(), E->oP.X, E->oP.Y, te));
    } else if (E->MouseAction == TMouseBtn::mobMove) {
      const std::string base = Format("eraser_%d", te);
      if (!run.FuncNames.empty() && run.FuncNames.back() == base + "()") continue;
      const std::string name = Unique(run, base);
      run.JSEvent.push_back("function " + name + "() {");
      run.JSEvent.push_back(Format("\tdoEraser(context, %d, %d, %d, %d); }", NoteIndex, E->oP.X, E->oP.Y,
                                   static_cast<int>(D->PenWidth)));
      SyncLine(run, te);
      run.JSRoot.push_back(Format("setTimeout(\"%s()\", calcTime(%d - bt));", name.c_str(), te));
      run.FuncNames.push_back(base + "()");
    }
  }
}

// ---------------------------------------------------------------- page visits and edits

void MakeHtml5_PrevNoteEvent(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  const int t = EventTime(EM.MediaPos);
  // Several visits can fall on the recording's first instant; each needs a
  // name of its own.
  const std::string name = Unique(run, Format("changeNote_%d", t));
  run.FuncNames.push_back("noteChange_" + name.substr(std::string("changeNote_").size()) + "(time)");
  run.JSEvent.push_back("function " + name + "(time) {");
  run.JSEvent.push_back(
      Format("changeNote(bgContext, %d, \"./%s\");", NoteIndex, JsFileName(EM.NoteName + u".jpg").c_str()));
  // Every edit leaves a snapshot of the objects then on the page; one that
  // the page's latest edit before the visit does not hold was deleted.
  const auto& masters = MasterLists[0];
  std::size_t lastEdit = masters.size();
  for (std::size_t i = 0; i < masters.size() && masters[i].get() != &EM; ++i) {
    const TEventMaster* M = masters[i].get();
    if (M && M->Kind >= TEventKind::ekMove && M->Kind <= TEventKind::ekDel && M->NoteName == EM.NoteName &&
        M->MediaPos <= EM.MediaPos)
      lastEdit = i;
  }
  auto inLastSnapshot = [&](const TEventMaster& M) {
    for (const TModifyEvent* R : Of(IndexOf(run).Modify, M.EventID))
      if (R->MediaPos == masters[lastEdit]->MediaPos) return true;
    return false;
  };
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const TEventMaster* M = masters[i].get();
    if (!M) continue;
    // What was recorded after the visit belongs to the events that follow.
    if (M == &EM) break;
    if (!(M->MediaPos <= EM.MediaPos) || M->NoteName != EM.NoteName) continue;
    // Before the latest edit, objects stand as its snapshot has them, their
    // erasures carried along with them.
    if (lastEdit < masters.size() && i < lastEdit &&
        (M->Kind == TEventKind::ekFreeEraser || !inLastSnapshot(*M)))
      continue;
    const TEventDetail* D = DetailOf(run, *M);
    if (!D) continue;
    DrawObject(run, run.JSEvent, M->Kind, *D, M->StrData, LastModification(run, M->EventID, EM.MediaPos),
               EM.MediaPos, NoteIndex);
  }
  run.JSEvent.push_back(kOpaqueCopy);
  run.JSEvent.push_back(kCopyScratch);
  run.JSEvent.push_back(kClearScratch);
  run.JSEvent.push_back("}");
  if (t == 0) {
    run.JSRoot.push_back(Format("setTimeout(function(){ %s(calcTime(0)); }, calcTime(0));", name.c_str()));
  } else {
    SyncLine(run, t);
    run.JSRoot.push_back(
        Format("setTimeout(function(){ %s(calcTime(%d - bt)); }, calcTime(%d - bt));", name.c_str(), t, t));
  }
}

void MakeHtml5_Modify(const TEventMaster& EM, THtml5Run& run, int NoteIndex) {
  const int t = EventTime(EM.MediaPos);
  const std::string base = Format("modify_%d", t);
  const std::string name = Unique(run, base);
  run.FuncNames.push_back(base + "()");
  run.JSEvent.push_back("function " + name + "(noteIndex) {");
  SyncLine(run, t);
  run.JSRoot.push_back(Format("setTimeout(\"%s(%d)\", calcTime(%d - bt));", name.c_str(), NoteIndex, t));

  // The snapshot written with this edit; other slots are not replayed.
  std::vector<const TModifyEvent*> snapshot;
  for (const auto& R : ModifyEventLists[0])
    if (R && R->TouchIndex == 0 && R->MediaPos == EM.MediaPos) snapshot.push_back(R.get());
  // A moved picture leaves its old place on the picture layer: the page
  // image is laid anew once, before anything of the snapshot is copied onto
  // the drawing layer (which the page change clears).
  for (const TModifyEvent* R : snapshot) {
    if (R->Kind == TEventKind::ekImage && FindModifiedDetail(R)) {
      run.JSEvent.push_back(Format("changeNote(bgContext, %d, \"./%s\");", NoteIndex,
                                   JsFileName(EM.NoteName + u".jpg").c_str()));
      break;
    }
  }
  run.JSEvent.push_back("context.clearRect(0, 0, canvas.width, canvas.height);");
  for (const TModifyEvent* R : snapshot) {
    if (const TEventDetail* D = FindModifiedDetail(R))
      DrawObject(run, run.JSEvent, R->Kind, *D, R->StrData, R, EM.MediaPos, NoteIndex);
    run.JSEvent.push_back(kOpaqueCopy);
    run.JSEvent.push_back(kCopyScratch);
    run.JSEvent.push_back(kClearScratch);
  }
  run.JSEvent.push_back("}");
}

}  // namespace veltra::html5
