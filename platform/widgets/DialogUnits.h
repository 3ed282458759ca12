#pragma once
// Dialog units: a dialog's layout is given in quarters of the dialog font's average
// character width (x) and eighths of its height (y), as dialog resources are.
#include <QFont>
#include <QRect>

namespace pf {

struct DialogBaseUnits {
    int cx = 0;  // average character width, pixels: (width of A-Z and a-z / 26 + 1) / 2
    int cy = 0;  // character height, pixels
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded half away from zero (the rounding of the dialog-unit conversion).
int MulDiv(int a, int b, int c);

// A rectangle of dialog units (left, top, width, height) in pixels: each edge is
// converted, so that neighbouring controls stay flush.
QRect MapDialogRect(int x, int y, int cx, int cy, DialogBaseUnits units);

} // namespace pf
