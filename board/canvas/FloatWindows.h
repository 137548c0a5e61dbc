// TFloatWindows: the floating tool windows of the board (the main disc and
// its rings). The window makes them at its first show and they live as long
// as it does; this record holds them, reached by the window's Floats().
// Units that need the window but none of these windows do not include it.
#pragma once

#include <memory>

namespace veltra {

class TfrmFloatColor;
class TfrmFloatPen;
class TfrmFloatFigure;
class TfrmFloatEraser;
class TfrmFloatNote;
class TfrmFloatRec;
class TfrmFloatZoom;
class TfrmFloatMain;

struct TFloatWindows {
  TFloatWindows();
  // Where the windows' types are complete.
  ~TFloatWindows();
  TFloatWindows(const TFloatWindows&) = delete;
  TFloatWindows& operator=(const TFloatWindows&) = delete;

  std::unique_ptr<TfrmFloatColor> FloatColor;
  std::unique_ptr<TfrmFloatPen> FloatPen;
  std::unique_ptr<TfrmFloatFigure> FloatFigure;
  std::unique_ptr<TfrmFloatEraser> FloatEraser;
  std::unique_ptr<TfrmFloatNote> FloatNote;
  std::unique_ptr<TfrmFloatRec> FloatRec;
  std::unique_ptr<TfrmFloatZoom> FloatZoom;
  std::unique_ptr<TfrmFloatMain> FloatMain;
};

}  // namespace veltra
