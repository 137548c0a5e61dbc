// The component tree of the main window: the button bar, the position bar
// strip, the side pane with the small view and the three list pages, the
// large view, the media panel and the buffering picture. Pictures come from
// the program's PNG resources by name.
#include "player/uPlayerMain.h"

#include "platform/MediaPlayer.h"
#include "platform/Resources.h"
#include "player/uSidePane.h"
#include "shared/uTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veltra::player {

namespace {

// A Windows colour value (red in the low byte) as a Qt colour.
QColor WinColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Sets the object name and hands back the same pointer in its own type, so a widget can be made,
// named and stored in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Changes one role on a copy of the widget's palette, so its other colours stay as they were. The
// auto-fill flag is needed because a plain child widget does not paint its Window colour by itself
// and would let its parent show through.
void Fill(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// Positions are relative to the parent and outside any layout, so nothing moves the button
// afterwards except code that does so by hand.
TPngImageButton* Button(QWidget* parent, const char* name, int x, int y) {
  auto* b = Named(new TPngImageButton(parent), name);
  b->move(x, y);
  return b;
}

// Turns a tree widget into a flat, read-only list: no expander column, whole rows selected, no
// editing in place. Header captions and rows are left to the code that fills it.
QTreeWidget* ListView(QWidget* parent, const char* name, int columns, bool checkBoxes) {
  auto* v = Named(new QTreeWidget(parent), name);
  v->setColumnCount(columns);
  v->setRootIsDecorated(false);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // This only records the wish on the widget. Qt draws a check box once an item has a check state,
  // so whoever fills the list has to give the rows one.
  v->setProperty("checkBoxes", checkBoxes);
  // Beside columns narrower than the list, the header shows the
  // application's plain colour, not the window's black.
  QPalette p = v->header()->palette();
  p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  v->header()->setPalette(p);
  return v;
}

}  // namespace

// Loads three pictures named after the base: "seekbar" gives seekbar_back, seekbar_track and
// seekbar_thumb. The skin set must be chosen before the call. The thumb height is left to the
// caller, because it differs between the position bar and the volume bar.
void SetUpTrackBar(TVorskTracker& bar, std::u16string_view base) {
  const std::u16string name(base);
  bar.SetBackBitmap(platform::LoadPngResource(name + u"_back"));
  bar.SetTrackBitmap(platform::LoadPngResource(name + u"_track"));
  bar.SetThumbBitmap(platform::LoadPngResource(name + u"_thumb"));
  // In these three colours the red, green and blue bytes are equal, so the byte order of the value
  // makes no difference; it would for a colour that is not grey.
  bar.SetBackColor(0x202020);
  bar.SetTrackColor(0x606060);
  bar.SetTumbColor(0xE0E0E0);
  bar.SetDrawStream(true);
  bar.SetShowCaption(false);
  bar.SetTumbWidth(10);
  bar.SetTrackHeight(6);
}

// The base class handles the event first, then the callback runs if one is set. Panels with
// children placed by hand are laid out from here, also on first showing, when Qt delivers the
// resize event it held back while the widget was hidden.
void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

// Stacks three parts in the root layout: Panel1, the 12-pixel strip and the 60-pixel bar; the
// floating panels stay outside it. Qt parents own the widgets, so nothing is deleted by hand. The
// order matters: the skin set before the first picture is loaded, the labels before their
// pictures, and ConnectControls last.
void TfrmPlayerMain::CreateWidgets() {
  // The player's pictures share names with other pictures of the board.
  platform::SetSkinSet(u"Player");
  setObjectName(QStringLiteral("frmPlayerMain"));
  resize(1008, 730);
  setMinimumSize(800, 600);
  // Child widgets inherit this black through their palettes unless they set a colour of their own.
  Fill(this, Qt::black);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // ---- the large area: side pane, splitter, large view
  Panel1 = Named(new TPanel(this), "Panel1");
  // Stretch 1 gives Panel1 all the height the two fixed parts leave: 730 - 12 - 60 = 658 pixels at
  // the starting size. The left pane splits that into 285 for the small view and 373 for the list
  // pages.
  root->addWidget(Panel1, 1);
  auto* panel1Layout = new QHBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  Splitter = Named(new QSplitter(Qt::Horizontal, Panel1), "Splitter");
  // Without this a drag past a pane's minimum width would collapse the pane to nothing instead of
  // stopping there.
  Splitter->setChildrenCollapsible(false);
  panel1Layout->addWidget(Splitter);

  pnlLeft = Named(new TPanel(Splitter), "pnlLeft");
  pnlLeft->resize(kDesignedLeftPaneWidth, pnlLeft->height());
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);

  pnlSmallWrapper = Named(new TPanel(pnlLeft), "pnlSmallWrapper");
  pnlSmallWrapper->setFixedHeight(285);
  Fill(pnlSmallWrapper, WinColor(11119017));
  leftLayout->addWidget(pnlSmallWrapper);
  nbSmall = Named(new QStackedWidget(pnlSmallWrapper), "nbSmall");
  tsSmallVideo = Named(new QWidget(nbSmall), "tsSmallVideo");
  tsSmallNotes = Named(new QWidget(nbSmall), "tsSmallNotes");
  tsSmallDummy = Named(new QWidget(nbSmall), "tsSmallDummy");
  // The order of adding fixes the page numbers: 0 video, 1 notes, 2 dummy. nbBig counts the other
  // way, 0 notes and 1 video, so with both stacks on their first page the notes are large and the
  // video is small.
  nbSmall->addWidget(tsSmallVideo);
  nbSmall->addWidget(tsSmallNotes);
  nbSmall->addWidget(tsSmallDummy);
  pnlSmallNoteWrapper = Named(new QWidget(tsSmallNotes), "pnlSmallNoteWrapper");
  pbSmall = Named(new TPaintBox(pnlSmallNoteWrapper), "pbSmall");
  {
    auto* l = new QVBoxLayout(tsSmallNotes);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(pnlSmallNoteWrapper);
    auto* w = new QVBoxLayout(pnlSmallNoteWrapper);
    w->setContentsMargins(0, 0, 0, 0);
    w->addWidget(pbSmall);
  }
  // The zero positions are placeholders; the resize callback below gives all five buttons their
  // places.
  btnSelStart = Button(pnlSmallWrapper, "btnSelStart", 0, 0);
  btnSelEnd = Button(pnlSmallWrapper, "btnSelEnd", 0, 0);
  btnSelClear = Button(pnlSmallWrapper, "btnSelClear", 0, 0);
  btnVideoSizeOringin = Button(pnlSmallWrapper, "btnVideoSizeOringin", 0, 0);
  btnSwap = Button(pnlSmallWrapper, "btnSwap", 0, 0);
  // Buttons are lined up by the widths they have at this moment, so a button that changes its
  // width later is lined up again only at the next resize. LayoutMediaPanel comes last, when the
  // small view already has its new geometry.
  pnlSmallWrapper->OnResize = [this] {
    // The small view above a row of the range and view buttons, 2 pixels
    // below it: range start at the left, the end and the clear button at
    // its right; swap at the view's right edge, the original-size button
    // two swap widths from it.
    constexpr int kRow = 33;
    const int w = pnlSmallWrapper->width(), h = pnlSmallWrapper->height();
    // At the fixed height of 285 the view gets 285 - 33 = 252 pixels, the buttons start at 254 and
    // 31 pixels remain for them. A panel lower than the row gives a view of height 0, never a
    // negative one.
    nbSmall->setGeometry(0, 0, w, std::max(h - kRow, 0));
    const int top = nbSmall->y() + nbSmall->height() + 2;
    btnSelStart->move(5, top);
    btnSelEnd->move(btnSelStart->x() + btnSelStart->width(), top);
    btnSelClear->move(btnSelEnd->x() + btnSelEnd->width(), top);
    btnSwap->move(nbSmall->x() + nbSmall->width() - btnSwap->width(), top);
    btnVideoSizeOringin->move(nbSmall->x() + nbSmall->width() - 2 * btnSwap->width(), top);
    LayoutMediaPanel();
  };

  pnlNoteList = Named(new TPanel(pnlLeft), "pnlNoteList");
  leftLayout->addWidget(pnlNoteList, 1);
  auto* noteListLayout = new QVBoxLayout(pnlNoteList);
  noteListLayout->setContentsMargins(0, 0, 0, 0);
  AdvPageControl1 = Named(new QTabWidget(pnlNoteList), "AdvPageControl1");
  // A tab too narrow for its caption scrolls, never cuts the caption short.
  AdvPageControl1->setElideMode(Qt::ElideNone);
  noteListLayout->addWidget(AdvPageControl1);
  {
    // The page has no parent yet; addTab takes ownership of it below. The pages are added in the
    // order notes, bookmarks, recent files, which makes them tabs 0, 1 and 2.
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    lblNotesListView = Named(new QLabel(page), "lblNotesListView");
    cbNotesListView = Named(new QComboBox(page), "cbNotesListView");
    // A view box is never narrower than its longest entry.
    cbNotesListView->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(lblNotesListView);
    top->addWidget(cbNotesListView, 1);
    l->addLayout(top);
    lvNotes = ListView(page, "lvNotes", 2, false);
    l->addWidget(lvNotes, 1);
    AdvPageControl1->addTab(page, QString());
  }
  // The link labels of the bookmark and recent-file pages are white (yellow
  // under the mouse) on a dark strip above their lists.
  const auto linkStrip = [](QWidget* page) {
    // A widget rather than a bare layout, because a layout cannot paint a background. The caller
    // fills the returned row and still has to add the strip to its page.
    auto* strip = new QWidget(page);
    Fill(strip, WinColor(0x404040));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    return std::pair{strip, row};
  };
  {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto [strip, top] = linkStrip(page);
    lblBookmarkView = Named(new QLabel(strip), "lblBookmarkView");
    cbBookmarkView = Named(new QComboBox(strip), "cbBookmarkView");
    cbBookmarkView->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblBookmarkEdit = Named(new QLabel(strip), "lblBookmarkEdit");
    lblBookmarkAdd = Named(new QLabel(strip), "lblBookmarkAdd");
    {
      // Only this label is coloured here: it is plain text, while the edit and add labels beside
      // it are turned into links by ConnectControls.
      QPalette p = lblBookmarkView->palette();
      p.setColor(QPalette::WindowText, Qt::white);
      lblBookmarkView->setPalette(p);
    }
    top->addWidget(lblBookmarkView);
    top->addWidget(cbBookmarkView, 1);
    top->addWidget(lblBookmarkEdit);
    top->addWidget(lblBookmarkAdd);
    l->addWidget(strip);
    lvBookmark = ListView(page, "lvBookmark", 3, false);
    l->addWidget(lvBookmark, 1);
    AdvPageControl1->addTab(page, QString());
  }
  {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto [strip, top] = linkStrip(page);
    chkRecentFileAllCheck = Named(new QCheckBox(strip), "chkRecentFileAllCheck");
    lblRecentFileAllCheck = Named(new QLabel(strip), "lblRecentFileAllCheck");
    imgRecentFileDelete = Named(new QLabel(strip), "imgRecentFileDelete");
    imgRecentFileDelete->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(16, 16));
    lblRecentFileDelete = Named(new QLabel(strip), "lblRecentFileDelete");
    top->addWidget(chkRecentFileAllCheck);
    // The stretch gives this label the spare width, which pushes the trash picture and the delete
    // label to the right edge.
    top->addWidget(lblRecentFileAllCheck, 1);
    top->addWidget(imgRecentFileDelete);
    top->addWidget(lblRecentFileDelete);
    l->addWidget(strip);
    lvRecentFile = ListView(page, "lvRecentFile", 3, true);
    // The date keeps its designed width, the name and the folder take
    // their texts' widths; a long folder scrolls sideways.
    lvRecentFile->header()->setStretchLastSection(false);
    // The call without a column number sets all columns, so it has to come before the exception
    // for column 0. The width of 136 comes last, because a column that follows its contents would
    // not keep a width set by code.
    lvRecentFile->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvRecentFile->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    lvRecentFile->header()->resizeSection(0, 136);
    l->addWidget(lvRecentFile, 1);
    AdvPageControl1->addTab(page, QString());
  }

  pnlClient = Named(new TPanel(Splitter), "pnlClient");
  auto* clientLayout = new QVBoxLayout(pnlClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  nbBig = Named(new QStackedWidget(pnlClient), "nbBig");
  clientLayout->addWidget(nbBig);
  // A TPanel and not a plain widget, because ConnectControls needs its OnResize to notice that the
  // large note view has changed size.
  tsBigNotes = Named(new TPanel(nbBig), "tsBigNotes");
  tsBigVideo = Named(new QWidget(nbBig), "tsBigVideo");
  nbBig->addWidget(tsBigNotes);
  nbBig->addWidget(tsBigVideo);
  {
    auto* l = new QVBoxLayout(tsBigNotes);
    l->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = Named(new QScrollArea(tsBigNotes), "ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position: its range follows the paint box's
    // height, and ConnectControls listens to its value to scroll the notes.
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Fill(ScrollBox1->viewport(), Qt::black);
    // Made without a parent, because setWidget hands it to the scroll area, which then owns it.
    pbBig = Named(new TPaintBox, "pbBig");
    // The note view sizes the paint box itself (a portrait note is taller
    // than the view and scrolls).
    ScrollBox1->setWidget(pbBig);
    ScrollBox1->setWidgetResizable(false);
    l->addWidget(ScrollBox1);
    auto* v = new QVBoxLayout(tsBigVideo);
    v->setContentsMargins(0, 0, 0, 0);
    pnlBigVideo = Named(new QWidget(tsBigVideo), "pnlBigVideo");
    Fill(pnlBigVideo, Qt::black);
    v->addWidget(pnlBigVideo);
  }
  // The left pane keeps more than 100 pixels and leaves more than 500 to
  // the large view; a move is laid out once, when the handle is let go.
  pnlLeft->setMinimumWidth(101);
  // Together the minimums need 602 pixels plus the handle, which fits the window's minimum width
  // of 800.
  pnlClient->setMinimumWidth(501);
  Splitter->setOpaqueResize(false);
  // With factors 0 and 1 a wider window gives its extra width to the large view, and the left pane
  // keeps the width the user chose.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  // The two widths add up to the 1008 of the window and leave out the handle; QSplitter adjusts
  // them to the room it really has.
  Splitter->setSizes({kDesignedLeftPaneWidth, 1008 - kDesignedLeftPaneWidth});

  // ---- the position bar strip
  pnlMediaTracker = Named(new TPanel(this), "pnlMediaTracker");
  // PlaceTrackBars uses the same 12 for the bar's height, so the two numbers have to change
  // together.
  pnlMediaTracker->setFixedHeight(12);
  root->addWidget(pnlMediaTracker);
  Image1 = Named(new QLabel(pnlMediaTracker), "Image1");
  Image1->setScaledContents(true);
  jtMediaTracker = Named(new TVorskTracker(pnlMediaTracker), "jtMediaTracker");
  SetUpTrackBar(*jtMediaTracker, u"seekbar");
  // The bar is 10 pixels high until it is placed, which refuses a thumb
  // height of 20: the default of 16 stays. Either covers the whole strip.
  jtMediaTracker->resize(jtMediaTracker->width(), 10);
  jtMediaTracker->SetTumbHeight(20);
  jtMediaTracker->SetSelEnable(true);
  // The position bar gets its mouse handlers here, while those of the volume bar are set in
  // ConnectControls. Button, keys and mouse position are dropped, since the handlers take no
  // arguments.
  jtMediaTracker->OnMouseDown = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtMediaTrackerMouseDown();
  };
  jtMediaTracker->OnMouseUp = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtMediaTrackerMouseUp();
  };
  pnlMediaTracker->OnResize = [this] {
    Image1->setGeometry(0, 0, pnlMediaTracker->width(), pnlMediaTracker->height());
    PlaceTrackBars();
  };

  // ---- the button bar
  pnlBar = Named(new TPanel(this), "pnlBar");
  pnlBar->setFixedHeight(60);
  root->addWidget(pnlBar);
  // Made before the buttons so that it lies behind them: sibling widgets are stacked in the order
  // they are created. Image2 comes first in Panel8 for the same reason.
  imgBarBack = Named(new QLabel(pnlBar), "imgBarBack");
  imgBarBack->setScaledContents(true);
  btnPlay = Button(pnlBar, "btnPlay", 7, 10);
  btnStop = Button(pnlBar, "btnStop", 53, 10);
  btnPrev = Button(pnlBar, "btnPrev", 94, 10);
  btnNext = Button(pnlBar, "btnNext", 135, 10);
  btnOpen = Button(pnlBar, "btnOpen", 176, 10);
  Image3 = Named(new QLabel(pnlBar), "Image3");
  // The separators at 224 and 322 enclose the two buttons at 234 and 274.
  Image3->setGeometry(224, 10, 2, 40);
  Image4 = Named(new QLabel(pnlBar), "Image4");
  Image4->setGeometry(322, 10, 2, 40);
  btnEntireNote = Button(pnlBar, "btnEntireNote", 234, 10);
  btnEntireVideo = Button(pnlBar, "btnEntireVideo", 274, 10);
  btnConfig = Button(pnlBar, "btnConfig", 331, 10);
  btnPrint = Button(pnlBar, "btnPrint", 371, 10);
  btnOriginSize1 = Button(pnlBar, "btnOriginSize1", 411, 10);
  btnOriginSize1->hide();
  PngImageButton5 = Button(pnlBar, "PngImageButton5", 451, 10);
  PngImageButton5->hide();

  Panel8 = Named(new TPanel(pnlBar), "Panel8");
  Image2 = Named(new QLabel(Panel8), "Image2");
  Image2->setScaledContents(true);
  btnMute = Button(Panel8, "btnMute", 4, 10);
  jtVolume = Named(new TVorskTracker(Panel8), "jtVolume");
  SetUpTrackBar(*jtVolume, u"volumebar");
  // A height of 10 fits the 11 pixels PlaceTrackBars gives this bar; a thumb higher than its bar
  // is refused, as the position bar shows.
  jtVolume->SetTumbHeight(10);
  jtVolume->SetMaximum(100);
  QFont timeFont(QStringLiteral("Tahoma"));
  timeFont.setBold(true);
  // Sized in pixels rather than points, because the labels sit in boxes of fixed pixel size, 14
  // high, that do not grow with the screen's resolution.
  timeFont.setPixelSize(11);
  auto timeLabel = [&](const char* name, const QString& text) {
    auto* l = Named(new QLabel(text, Panel8), name);
    l->setFont(timeFont);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
  };
  lblTime = timeLabel("lblTime", QString());
  lblSlash = timeLabel("lblSlash", QStringLiteral("/"));
  lblTotalTime = timeLabel("lblTotalTime", QString());
  Panel8->OnResize = [this] {
    Image2->setGeometry(0, 0, Panel8->width(), Panel8->height());
    // The three boxes join without gaps and end at the panel's right edge: 28 + 52 = 80, 80 + 8 =
    // 88, 88 + 56 = 144, the width LayoutBar gives Panel8. A change to one of them moves the
    // others.
    lblTime->setGeometry(28, 34, 52, 14);
    lblSlash->setGeometry(80, 34, 8, 14);
    lblTotalTime->setGeometry(88, 34, 56, 14);
  };
  pnlBar->OnResize = [this] { LayoutBar(); };

  // ---- floating panels: the media panel (placed by the view mode) and the
  // buffering picture
  pnlMediaPlayer = Named(new QWidget(this), "pnlMediaPlayer");
  Fill(pnlMediaPlayer, Qt::black);
  // The constructor installs the layout on the panel, which then owns it. No pointer is kept, so
  // other code reaches it through layout(), as the next line does.
  new QVBoxLayout(pnlMediaPlayer);
  pnlMediaPlayer->layout()->setContentsMargins(0, 0, 0, 0);
  // Made last among the window's children, so it starts out above the others, the media panel
  // included. It is in no layout; only its size is set here.
  pnlBuffering = Named(new QWidget(this), "pnlBuffering");
  pnlBuffering->resize(250, 151);
  Image5 = Named(new QLabel(pnlBuffering), "Image5");
  Image5->setGeometry(0, 0, 250, 151);
  // Without an explicit hide the panel would appear together with the window.
  pnlBuffering->hide();

  // ---- the pictures behind the bars, of the separators and of the
  // buffering panel
  LoadPngResourceToImage(imgBarBack, u"player_bar");
  LoadPngResourceToImage(Image1, u"player_trackstrip");
  LoadPngResourceToImage(Image2, u"player_timepanel");
  LoadPngResourceToImage(Image3, u"player_separator");
  LoadPngResourceToImage(Image4, u"player_separator");
  LoadPngResourceToImage(Image5, u"player_buffering");

  // ---- timers
  tmrPause.SetEnabled(false);
  tmrPause.SetInterval(500);
  tmpOpenContents.SetEnabled(false);
  tmpOpenContents.SetInterval(500);
  tmpOpenContents.SetOnTimer([this] { tmpOpenContentsTimer(); });
  tmrSwap.SetEnabled(false);
  tmrSwap.SetInterval(100);
  tmrEntireNote.SetEnabled(false);
  tmrEntireNote.SetInterval(100);
  // Enabled by the loaders; it has no handler.
  tmrWriteNo.SetEnabled(false);
  tmrWriteNo.SetInterval(500);

  // Last, because it dereferences the widgets made above and because no handler should run on a
  // half-built window.
  ConnectControls();
}

// Must run after the whole tree exists. Buttons and track bars hold a single callback, so
// assigning another one replaces it; Qt signals are connected with the window as context, so those
// connections end with it.
void TfrmPlayerMain::ConnectControls() {
  // What every control of the window does, in one place.
  const auto click = [](TPngImageButton* b, auto handler) { b->OnClick = [handler](TPngImageButton*) { handler(); }; };
  click(btnPlay, [this] { btnPlayClick(); });
  click(btnStop, [this] { btnStopClick(); });
  click(btnPrev, [this] { btnPrevClick(); });
  click(btnNext, [this] { btnNextClick(); });
  click(btnOpen, [this] { btnOpenClick(); });
  click(btnConfig, [this] { btnConfigClick(); });
  click(btnEntireNote, [this] { btnEntireNoteClick(); });
  click(btnEntireVideo, [this] { btnEntireVideoClick(); });
  click(btnSelStart, [this] { btnSelStartClick(); });
  click(btnSelEnd, [this] { btnSelEndClick(); });
  click(btnSelClear, [this] { btnSelClearClick(); });
  click(btnVideoSizeOringin, [this] { btnVideoSizeOringinClick(); });
  click(btnSwap, [this] { btnSwapClick(); });
  click(btnMute, [this] { btnMuteClick(); });
  jtVolume->OnMouseDown = [this](TVorskTracker*, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                 int y) { jtVolumeMouseDown(button, shift, x, y); };
  jtVolume->OnMouseUp = [this](TVorskTracker*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    jtVolumeMouseUp();
  };
  QObject::connect(lvNotes, &QTreeWidget::itemDoubleClicked, this, [this] { lvNotesDblClick(); });
  // This signal also comes when code changes the choice, for example when the first entry is added
  // to an empty box or when the box is cleared. The handler can therefore run without any action
  // by the user; the same holds for cbBookmarkView.
  QObject::connect(cbNotesListView, &QComboBox::currentIndexChanged, this, [this] { cbNotesListViewChange(); });

  // The bookmark page.
  MakeLinkLabel(lblBookmarkAdd, [this] { lblBookmarkAddClick(); });
  MakeLinkLabel(lblBookmarkEdit, [this] { lblBookmarkEditClick(); });
  QObject::connect(lvBookmark, &QTreeWidget::itemDoubleClicked, this, [this] { lvBookmarkDblClick(); });
  QObject::connect(cbBookmarkView, &QComboBox::currentIndexChanged, this, [this] { cbBookmarkViewChange(); });
  // The large pictures take the list's width; a list laid out anew (its
  // page shown for the first time, the pane or the window resized) shows
  // them at its new width.
  OnWidthChange(lvBookmark, [this] {
    // Entry 0 is the view with the large pictures, the only one refilled on a width change. An
    // empty list has nothing to fit and is left alone.
    if (cbBookmarkView->currentIndex() == 0 && lvBookmark->topLevelItemCount() > 0) FillBookmarkList();
  });
  IgnoreListKeys(lvBookmark);
  // The recent-file page.
  MakeLinkLabel(lblRecentFileAllCheck, [this] { lblRecentFileAllCheckClick(); });
  MakeLinkLabel(lblRecentFileDelete, [this] { imgRecentFileDeleteClick(); });
  MakeLinkLabel(imgRecentFileDelete, [this] { imgRecentFileDeleteClick(); });
  // The clicked signal, unlike toggled, comes only from the user, so code that sets the box does
  // not start this handler.
  QObject::connect(chkRecentFileAllCheck, &QCheckBox::clicked, this,
                   [this] { chkRecentFileAllCheckClick(); });
  QObject::connect(lvRecentFile, &QTreeWidget::itemDoubleClicked, this, [this] { lvRecentFileDblClick(); });
  IgnoreListKeys(lvRecentFile);
  tmrSwap.SetOnTimer([this] { tmrSwapTimer(); });
  tmrEntireNote.SetOnTimer([this] { tmrEntireNoteTimer(); });

  // The note views.
  pbBig->OnPaint = [this](QPainter& canvas, const QRect& area) { pbBigPaint(canvas, area); };
  pbSmall->OnPaint = [this](QPainter& canvas, const QRect& area) { pbSmallPaint(canvas, area); };
  pbSmall->OnResize = [this] {
    // Only the box that shows the notes at the moment may resize the canvas; a size change of the
    // other one is ignored.
    if (NoteViewBox() == pbSmall) ResizeCanvasBmp();
  };
  // The panel is watched instead of pbBig, because the note view itself sets the size of pbBig: a
  // resize there is a result, not a cause.
  tsBigNotes->OnResize = [this] {
    if (NoteViewBox() == pbBig) ResizeCanvasBmp();
  };
  // Scrolling means something only while a replay exists and its notes are in the large box. The
  // height of the viewport goes along with the position, which together give the visible part of a
  // tall note.
  QObject::connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (Replay() && NoteViewBox() == pbBig) Replay()->SetScroll(value, ScrollBox1->viewport()->height());
  });
  // QSplitter sends this for a moved handle, not for setSizes, so the starting widths do not come
  // through here. The position is asked about first, and a refused one does nothing more.
  QObject::connect(Splitter, &QSplitter::splitterMoved, this, [this](int pos, int) {
    if (SplitterCanResize(pos)) SplitterMoved(true);
  });
  FSizeSettled.SetEnabled(false);
  FSizeSettled.SetInterval(300);
  FSizeSettled.SetOnTimer([this] { ExitSizeMove(); });
}

// Keeps the time and volume panel at the right edge, 144 pixels wide: at a bar width of 1008 it
// starts at 864, at the minimum of 800 at 656. The buttons keep their fixed places at the left.
void TfrmPlayerMain::LayoutBar() {
  imgBarBack->setGeometry(0, 0, pnlBar->width(), pnlBar->height());
  Panel8->setGeometry(pnlBar->width() - 144, 0, 144, pnlBar->height());
  PlaceTrackBars();
}

// Called from the resizes of both the strip and the bar, so one may come while the other's widgets
// do not exist yet. The checks cover that as long as the pointers start out null; without pnlBar
// the window's width is used.
void TfrmPlayerMain::PlaceTrackBars() {
  if (jtMediaTracker) jtMediaTracker->setGeometry(0, 0, pnlBar ? pnlBar->width() : width(), 12);
  // The bar ends at 28 + 109 = 137 of the panel's 144 pixels and at 15 + 11 = 26 from the top,
  // clear of the time labels that start at 34.
  if (jtVolume) jtVolume->setGeometry(28, 15, 109, 11);
}

// Call it only after CreateWidgets, because the table copies the button pointers as they are now.
// The names are looked up in the skin set chosen there.
void TfrmPlayerMain::LoadButtonPictures() {
  struct TSkin {
    TPngImageButton* Button;
    std::u16string_view Base;
  };
  // Each row ties a button to the stem of its picture names: "open" stands for open_normal,
  // open_over, open_down and open_disable. A button without a row gets no pictures here.
  const TSkin skins[] = {{btnOpen, u"open"},          {btnPlay, u"play"},
                         {btnConfig, u"config"},      {btnStop, u"stop"},
                         {btnPrev, u"prev"},          {btnNext, u"next"},
                         {btnEntireNote, u"entirenote"}, {btnEntireVideo, u"entirevideo"},
                         {btnSelStart, u"selstart"},  {btnSelEnd, u"selend"},
                         {btnSelClear, u"selclear"},  {btnVideoSizeOringin, u"size100"},
                         {btnSwap, u"swap"}};
  for (const auto& s : skins) {
    // Copied to a string because a string view cannot be joined to a suffix with +.
    const std::u16string base(s.Base);
    s.Button->SetPngNormal(platform::LoadPngResource(base + u"_normal"));
    s.Button->SetPngEnter(platform::LoadPngResource(base + u"_over"));
    s.Button->SetPngPress(platform::LoadPngResource(base + u"_down"));
    s.Button->SetPngDisable(platform::LoadPngResource(base + u"_disable"));
  }
}

}  // namespace veltra::player
