#include "platform/widgets/MdiLayout.h"

#include <algorithm>

namespace pf {

std::vector<Rect> TileRects(const Rect& area, int count, bool sideBySide)
{
    std::vector<Rect> rects;
    if (count <= 0)
        return rects;
    const int extent = sideBySide ? area.Width() : area.Height();
    const int step = extent / count;
    for (int i = 0; i < count; ++i) {
        const int from = i * step;
        const int to = i == count - 1 ? extent : from + step;
        if (sideBySide)
            rects.push_back({area.left + from, area.top, area.left + to, area.bottom});
        else
            rects.push_back({area.left, area.top + from, area.right, area.top + to});
    }
    return rects;
}

Point CascadePosition(int created, int spacing, Size client)
{
    spacing = std::max(spacing, 1);
    const int steps = std::max(client.cy, 0) / (3 * spacing) + 1;
    const int at = spacing * (std::max(created, 0) % steps);
    return {at, at};
}

Point FitInside(Point at, Size frame, Size client)
{
    return {std::max(0, std::min(at.x, client.cx - frame.cx)), std::max(0, std::min(at.y, client.cy - frame.cy))};
}

std::vector<Point> IconPositions(const Rect& area, Size icon, int count)
{
    std::vector<Point> points;
    const int perRow = std::max(1, icon.cx > 0 ? area.Width() / icon.cx : 1);
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow;
        const int column = i % perRow;
        points.push_back({area.left + column * icon.cx, area.bottom - (row + 1) * icon.cy});
    }
    return points;
}

} // namespace pf
