/*
 * Starts the holder with no windows and later deletes them, which needs their full class
 * definitions.
 */
#include "board/canvas/FloatWindows.h"

#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"

namespace veltra {

TFloatWindows::TFloatWindows() = default;
// Members are destroyed in reverse order: FloatMain first, FloatColor last.
TFloatWindows::~TFloatWindows() = default;

}  // namespace veltra
