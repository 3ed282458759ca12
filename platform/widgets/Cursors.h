#pragma once
// Cursors: the program's own by resource id (pictures in res/cursors with their hotspots),
// the standard arrow, four-way arrow and hour-glass, the wait-cursor guard and pointer
// moves. QCursor::setPos works on X11 (and Xvfb), not on Wayland: the program runs on xcb.
#include <cstdint>

#include <QCursor>
#include <QPoint>

namespace pf {

enum class StandardCursor { Arrow, SizeAll, Wait };

// The cursor of a resource id; the arrow when the id is unknown.
QCursor LoadCursor(std::uint32_t resourceId);
// Whether the id names one of the program's cursors.
bool HasCursor(std::uint32_t resourceId);
QCursor LoadStandardCursor(StandardCursor which);

// Shows the hour-glass over the whole program while it lives, whatever path ends the
// scope; guards nest (each puts back what it covered).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Shows the hour-glass again after a box or dialog replaced it.
    void Restore();
};

// Moves the pointer to a screen point.
void SetCursorPos(QPoint global);

} // namespace pf
