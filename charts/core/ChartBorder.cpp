#include "charts/core/ChartBorder.h"

#include <cstdint>

namespace {

struct P {
    std::int64_t x;
    std::int64_t y;
};

// The sign of the turn a -> b -> c: 1 left, -1 right, 0 in line (image y grows down,
// the sign only has to be consistent).
int Turn(P a, P b, P c)
{
    const std::int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool Within(std::int64_t v, std::int64_t a, std::int64_t b)
{
    return a <= b ? a <= v && v <= b : b <= v && v <= a;
}

// Whether the closed segments ab and cd share a point.
bool SegmentsMeet(P a, P b, P c, P d)
{
    const int d1 = Turn(c, d, a), d2 = Turn(c, d, b), d3 = Turn(a, b, c), d4 = Turn(a, b, d);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    auto onSegment = [](P s, P e, P q) { return Within(q.x, s.x, e.x) && Within(q.y, s.y, e.y); };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

// The crossing-number test of a point strictly off the polygon's edges.
bool Inside(P q, const std::vector<pf::Point>& polygon)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const P a{polygon[i].x, polygon[i].y}, b{polygon[j].x, polygon[j].y};
        if ((a.y > q.y) != (b.y > q.y)) {
            // The edge's x at the point's row against the point's x, without dividing.
            const std::int64_t lhs = (q.x - a.x) * (b.y - a.y);
            const std::int64_t rhs = (b.x - a.x) * (q.y - a.y);
            if (b.y > a.y ? lhs < rhs : lhs > rhs)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

bool BoxMeetsBorder(const pf::Rect& box, const std::vector<pf::Point>& border)
{
    if (border.size() < 3)
        return true;
    if (box.IsRectEmpty())
        return false;
    // The centres of the box's outermost pixels.
    const std::int64_t l = box.left, t = box.top, r = std::int64_t(box.right) - 1, b = std::int64_t(box.bottom) - 1;
    for (const pf::Point& v : border)
        if (l <= v.x && v.x <= r && t <= v.y && v.y <= b)
            return true;
    const P corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (std::size_t i = 0, j = border.size() - 1; i < border.size(); j = i++) {
        const P a{border[j].x, border[j].y}, e{border[i].x, border[i].y};
        for (int k = 0; k < 4; ++k)
            if (SegmentsMeet(a, e, corners[k], corners[(k + 1) % 4]))
                return true;
    }
    // No edge crosses the box and no vertex lies in it: the box is wholly inside or outside.
    return Inside(corners[0], border);
}

pf::Point TopLeftMostPoint(const std::vector<pf::Point>& border)
{
    if (border.empty())
        return {0, 0};
    pf::Point best = border.front();
    for (const pf::Point& v : border) {
        const std::int64_t sum = std::int64_t(v.x) + v.y, bestSum = std::int64_t(best.x) + best.y;
        if (sum < bestSum || (sum == bestSum && v.y < best.y))
            best = v;
    }
    return best;
}
