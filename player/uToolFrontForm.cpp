/*
 * Builds a frameless bar that mirrors the main window's controls over a full-screen view. The
 * constructor makes the controls and ties each to a method here, and these methods mostly pass the
 * action on to FMain. State flows the other way through ShowMainState, which copies enabled flags,
 * hints, pictures, bar values and times from the main window's controls. FollowPointer moves,
 * shows or hides the bar as the pointer moves, and each show refreshes it through showEvent and
 * FormShow. FMain is held by reference, so the main window has to outlive the bar.
 */
#include "player/uToolFrontForm.h"

#include "platform/Resources.h"
#include "player/uFullScreen.h"
#include "player/uLang.h"
#include "player/uPlayerMain.h"
#include "shared/BitmapRgn.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

#include <algorithm>

namespace veltra::player {

namespace {

TPngImageButton* Button(QWidget* parent, const char* name, int x, int y) {
  auto* b = new TPngImageButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->move(x, y);
  return b;
}

QLabel* TimeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                  Qt::Alignment alignment) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont font(QStringLiteral("Tahoma"));
  font.setBold(true);
  font.setPixelSize(11);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  l->setGeometry(place);
  l->setAlignment(alignment | Qt::AlignVCenter);
  return l;
}

// Pictures are shared, not copied: the same picture in both windows has the
// same key, and a button is only told of a picture it does not show yet
// (telling it resets its hover look).
void TakePictures(TPngImageButton& mine, const TPngImageButton& theirs) {
  if (mine.PngNormal().cacheKey() == theirs.PngNormal().cacheKey() &&
      mine.PngEnter().cacheKey() == theirs.PngEnter().cacheKey() &&
      mine.PngPress().cacheKey() == theirs.PngPress().cacheKey() &&
      mine.PngDisable().cacheKey() == theirs.PngDisable().cacheKey())
    return;
  mine.SetPngNormal(theirs.PngNormal());
  mine.SetPngEnter(theirs.PngEnter());
  mine.SetPngPress(theirs.PngPress());
  mine.SetPngDisable(theirs.PngDisable());
  mine.update();
}

// Asks isHidden, the label's own flag, and not isVisible: isVisible is also false when the window
// around the label is not shown, and the time would then vanish from the bar too.
void TakeText(QLabel& mine, const QLabel& theirs) {
  mine.setText(theirs.text());
  mine.setVisible(!theirs.isHidden());
}

}  // namespace

TfrmToolFrontForm::TfrmToolFrontForm(TfrmPlayerMain& main)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), FMain(main) {
  setObjectName(QStringLiteral("frmToolFrontForm"));
  setWindowTitle(QStringLiteral("VeltraPlayer"));
  // The bar comes and goes under the pointer; the view keeps the keys.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The height equals kBandHeight, so a bar whose top lies on the band's first row ends at the
  // view's bottom edge. The seek bar takes the last ten rows, 52 to 61.
  setFixedSize(877, 62);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);

  // Made before the other controls because Qt stacks later siblings above earlier ones; made last,
  // the background would cover them.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->move(0, 0);
  btnSelStart = Button(this, "btnSelStart", 55, 25);
  btnSelEnd = Button(this, "btnSelEnd", 84, 25);
  btnSelClear = Button(this, "btnSelClear", 113, 25);
  btnPlay = Button(this, "btnPlay", 320, 4);
  btnStop = Button(this, "btnStop", 366, 4);
  btnPrev = Button(this, "btnPrev", 407, 4);
  btnNext = Button(this, "btnNext", 448, 4);
  Image3 = new QLabel(this);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setGeometry(496, 4, 3, 40);
  btnRestore = Button(this, "btnRestore", 506, 4);
  btnMute = Button(this, "btnMute", 684, 16);
  btnMute->resize(20, 14);

  jtVolume = new TVorskTracker(this);
  jtVolume->setObjectName(QStringLiteral("jtVolume"));
  SetUpTrackBar(*jtVolume, u"volumebar");
  jtVolume->SetShowCaption(true);
  jtVolume->SetCaptionColor(0xFFFFFF);
  jtVolume->SetTumbHeight(10);
  jtVolume->SetMaximum(100);

  // The media time ends just before the slash, however long it grows; the
  // total time begins after it.
  lblTime = TimeLabel(this, "lblTime", QString(), QRect(678, 39, 60, 14), Qt::AlignRight);
  Label2 = TimeLabel(this, "Label2", QStringLiteral("/"), QRect(740, 38, 8, 14), Qt::AlignLeft);
  lblTotalTime = TimeLabel(this, "lblTotalTime", QString(), QRect(752, 39, 70, 14), Qt::AlignLeft);

  jtMediaTracker = new TVorskTracker(this);
  jtMediaTracker->setObjectName(QStringLiteral("jtMediaTracker"));
  SetUpTrackBar(*jtMediaTracker, u"seekbar");
  jtMediaTracker->SetSelEnable(true);
  // This is aqua only with blue in the high byte (0xBBGGRR); read as RGB the same number would be
  // yellow.
  jtMediaTracker->SetSelColor(0xFFFF00);  // aqua

  // What every control does, in one place: the main window's handlers.
  const auto click = [](TPngImageButton* b, auto handler) { b->OnClick = [handler](TPngImageButton*) { handler(); }; };
  click(btnPlay, [this] { btnPlayClick(); });
  click(btnStop, [this] { btnStopClick(); });
  click(btnPrev, [this] { btnPrevClick(); });
  click(btnNext, [this] { btnNextClick(); });
  click(btnSelStart, [this] { btnSelStartClick(); });
  click(btnSelEnd, [this] { btnSelEndClick(); });
  click(btnSelClear, [this] { btnSelClearClick(); });
  click(btnRestore, [this] { btnRestoreClick(); });
  click(btnMute, [this] { btnMuteClick(); });
  jtMediaTracker->OnMouseDown = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtMediaTrackerMouseDown();
  };
  jtMediaTracker->OnMouseUp = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtMediaTrackerMouseUp();
  };
  jtVolume->OnMouseDown = [this](TVorskTracker*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                 int y) { jtVolumeMouseDown(button, shift, x, y); };
  jtVolume->OnMouseUp = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtVolumeMouseUp();
  };

  // Comes last because FormCreate uses the controls through their pointers, which have to be set
  // by then.
  FormCreate();
}

TfrmToolFrontForm::~TfrmToolFrontForm() = default;

void TfrmToolFrontForm::FormCreate() {
  // 1.
  SetFormFont(this);
  // 2. The window takes the shape of its picture.
  LoadPngResourceToImage(Image1, u"toolfront_back");
  Image1->adjustSize();
  // The region leaves out every pixel equal to the picture's top-left one, so that pixel has to
  // belong to the outside of the shape. If the picture fails to load there is no region, and the
  // window stays a full rectangle.
  SetWindowRegion(*this, CreateRegionFromBitmap(platform::LoadPngResource(u"toolfront_back")));
  LoadPngResourceToImage(Image3, u"player_separator");
  // 3.
  struct TSkin {
    TPngImageButton* Button;
    std::u16string_view Base;
  };
  const TSkin skins[] = {{btnPlay, u"play"},         {btnStop, u"stop"},     {btnPrev, u"prev"},
                         {btnNext, u"next"},         {btnSelStart, u"selstart"}, {btnSelEnd, u"selend"},
                         {btnSelClear, u"selclear"}, {btnRestore, u"restore"}};
  // Resource names are put together from base and suffix: "play" gives play_normal, play_over,
  // play_down and play_disable. A new button in the table needs resources named the same way.
  for (const auto& s : skins) {
    const std::u16string base(s.Base);
    s.Button->SetPngNormal(platform::LoadPngResource(base + u"_normal"));
    s.Button->SetPngEnter(platform::LoadPngResource(base + u"_over"));
    s.Button->SetPngPress(platform::LoadPngResource(base + u"_down"));
    // The restore button has no picture of its own for the disabled look.
    s.Button->SetPngDisable(platform::LoadPngResource(base + (s.Button == btnRestore ? u"_normal" : u"_disable")));
  }
  // The mute button has one picture for all four looks. It is a starting value only: ShowMainState
  // replaces it with the main window's current picture.
  const QImage volumeOn = platform::LoadPngResource(u"VOLUME_ON");
  btnMute->SetPngNormal(volumeOn);
  btnMute->SetPngEnter(volumeOn);
  btnMute->SetPngPress(volumeOn);
  btnMute->SetPngDisable(volumeOn);
  // 4.
  bFirstShow = true;
}

void TfrmToolFrontForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

// Runs on every show event, so it must bear repeating. The two bars get their places on the first
// one only.
void TfrmToolFrontForm::FormShow() {
  if (bFirstShow) {
    jtVolume->setGeometry(708, 18, 109, 11);
    jtMediaTracker->setGeometry(0, 52, 877, 10);
    bFirstShow = false;
  }
  // What changed while the bar was away.
  ShowMainState();
}

// Call this on each pointer move over the view. With a view 1080 high the band starts at Y = 1018:
// 1017 hides the bar, 1018 shows it.
void TfrmToolFrontForm::FollowPointer(QWidget& view, int Y) {
  const int H = view.height(), W = view.width();
  if (Y < H - kBandHeight) {
    hide();
    return;
  }
  // A view narrower than the bar keeps the bar's left end, with the range
  // buttons, on it.
  const QPoint origin = view.mapToGlobal(QPoint(0, 0));
  // Half of what kCentringWidth leaves free goes to the left: a view 1920 wide gives (1920 - 921)
  // / 2 = 499. A view 800 wide would give a negative offset, which becomes 0.
  move(origin.x() + std::max((W - kCentringWidth) / 2, 0), origin.y() + H - kBandHeight);
  // The move above comes before this test, so a bar already up still follows a view that was moved
  // or resized.
  if (isVisible()) return;
  // Above the view it belongs to, wherever a window manager stacks it.
  if (QWindow* owner = view.window()->windowHandle()) {
    // A widget has no window handle until its native window exists. create() makes it ahead of the
    // first show, so the parent is set before the bar appears.
    create();
    windowHandle()->setTransientParent(owner);
  }
  show();
  raise();
}

// Copies in one direction, from the main window to the bar, and may be called at any time. The
// restore button has no counterpart in the table and keeps the look and state it was made with.
void TfrmToolFrontForm::ShowMainState() {
  const TfrmPlayerMain& m = FMain;
  const std::pair<TPngImageButton*, const TPngImageButton*> twins[] = {
      {btnSelStart, m.btnSelStart}, {btnSelEnd, m.btnSelEnd}, {btnSelClear, m.btnSelClear}, {btnPlay, m.btnPlay},
      {btnStop, m.btnStop},         {btnPrev, m.btnPrev},     {btnNext, m.btnNext},         {btnMute, m.btnMute}};
  for (const auto& [mine, theirs] : twins) {
    mine->setEnabled(theirs->isEnabled());
    if (mine->Hint() != theirs->Hint()) mine->SetHint(theirs->Hint());
  }
  // Only these two take their pictures from the main window; the other buttons keep the ones
  // loaded in FormCreate.
  TakePictures(*btnPlay, *m.btnPlay);
  TakePictures(*btnMute, *m.btnMute);

  const TVorskTracker& seek = *m.jtMediaTracker;
  // The maximum goes first, so the value that follows is set against the new range.
  jtMediaTracker->SetMaximum(seek.Maximum());
  // During a drag the main window still holds the old position; copying it would pull the thumb
  // away from the pointer. The volume bar below is guarded the same way.
  if (!jtMediaTracker->Dragging()) jtMediaTracker->SetValue(seek.Value());
  if (jtMediaTracker->SelStart() != seek.SelStart()) jtMediaTracker->SetSelStart(seek.SelStart());
  if (jtMediaTracker->SelEnd() != seek.SelEnd()) jtMediaTracker->SetSelEnd(seek.SelEnd());
  jtMediaTracker->setEnabled(seek.isEnabled());

  jtVolume->setEnabled(m.jtVolume->isEnabled());
  if (!jtVolume->Dragging() && jtVolume->Value() != m.jtVolume->Value()) {
    jtVolume->SetValue(m.jtVolume->Value());
    jtVolume->update();
  }

  TakeText(*lblTime, *m.lblTime);
  TakeText(*lblTotalTime, *m.lblTotalTime);
}

// ---- buttons: the main window's handlers

void TfrmToolFrontForm::btnPlayClick() { FMain.btnPlayClick(); }
void TfrmToolFrontForm::btnStopClick() { FMain.btnStopClick(); }
void TfrmToolFrontForm::btnPrevClick() { FMain.btnPrevClick(); }
void TfrmToolFrontForm::btnNextClick() { FMain.btnNextClick(); }
void TfrmToolFrontForm::btnSelStartClick() { FMain.btnSelStartClick(); }
void TfrmToolFrontForm::btnSelEndClick() { FMain.btnSelEndClick(); }
void TfrmToolFrontForm::btnSelClearClick() { FMain.btnSelClearClick(); }

// Both full-screen modes go back to PrevViewMode; in any other mode just the bar closes.
void TfrmToolFrontForm::btnRestoreClick() {
  switch (FMain.ViewMode()) {
    case TViewMode::vmEntireVideo:
      FMain.SetViewMode(PrevViewMode);
      break;
    case TViewMode::vmEntireNote:
      // The full-screen window may be absent, hence the test. When there is one, it is closed
      // before the view mode changes.
      if (TfrmFullScreen* full = FMain.FullScreen()) full->close();
      FMain.SetViewMode(PrevViewMode);
      break;
    default:
      break;
  }
  close();
}

void TfrmToolFrontForm::jtMediaTrackerMouseDown() { FMain.jtMediaTrackerMouseDown(); }

// The main handler takes no position, so the main window's own seek bar has to carry the new value
// before the call. The refresh afterwards brings the bar in line with whatever the handler left
// there.
void TfrmToolFrontForm::jtMediaTrackerMouseUp() {
  // The jump goes where this bar was let go, as if it were the window's own.
  FMain.jtMediaTracker->SetValue(jtMediaTracker->Value());
  FMain.jtMediaTrackerMouseUp();
  ShowMainState();
}

// Unlike the other buttons this one needs two calls: the main window's mute picture is brought up
// to date by the second.
void TfrmToolFrontForm::btnMuteClick() {
  FMain.btnMuteClick();
  FMain.ChangeMuteBtn();
}

void TfrmToolFrontForm::jtVolumeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  jtVolume->UpdatePositionOwner(Button, Shift, X, Y);
}

// The volume is handed over as a value, without setting the main window's bar first as the seek
// bar's release does.
void TfrmToolFrontForm::jtVolumeMouseUp() { FMain.ApplyVolumeBar(jtVolume->Value()); }

// ---- keys

bool TfrmToolFrontForm::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  // Escape is not among them: the bar leaves the view only by its button.
  return FullScreenKeyDown(FMain, Key, Shift);
}

// Repaints the bar only when the key was taken; false lets keyPressEvent pass the key on.
bool TfrmToolFrontForm::FormKeyPress(QChar Key) {
  if (!FullScreenKeyPress(FMain, Key)) return false;
  update();
  return true;
}

// The key code is tried first, then the first character typed, so a key taken by its code is not
// handled again as a character. Keys such as Shift bring no text, and front() must not be called
// on an empty one. What is left goes to QWidget, which ignores the event so that it can travel on.
void TfrmToolFrontForm::keyPressEvent(QKeyEvent* event) {
  if (FormKeyDown(event->key(), event->modifiers())) return event->accept();
  if (!event->text().isEmpty() && FormKeyPress(event->text().front())) return event->accept();
  QWidget::keyPressEvent(event);
}

}  // namespace veltra::player
