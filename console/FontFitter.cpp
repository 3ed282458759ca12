/*
 * Searches for the font field values at which a measured pane dimension just fits a new size. Pass
 * scales the fields by the ratio of new to fitted size as a first guess, then walks the candidates
 * a pixel at a time, up or down, calling the caller's measure after each step. Candidates live in
 * their own vector and are copied back only when accepted.
 */
#include "console/FontFitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace console {

namespace {

std::int32_t Magnitude(std::int32_t v)
{
    return v < 0 ? -v : v;
}

bool AllWithinOne(std::span<const std::int32_t> c)
{
    return std::all_of(c.begin(), c.end(), [](std::int32_t v) { return Magnitude(v) <= 1; });
}

} // namespace

std::int32_t FontFitter::Scaled(std::int32_t field, double ratio)
{
    const double v = std::round(double(field) * ratio); // std::round rounds half away from zero
    // A NaN product does not equal itself; it keeps the field, since neither the clamp nor the
    // cast could make a usable number of it.
    if (!(v == v))
        return field;
    return std::int32_t(std::clamp(v, double(-kMaxField), double(kMaxField)));
}

int FontFitter::Pass(std::span<std::int32_t> fields, std::int32_t newSize, std::int32_t fittedSize,
                     const FitPolicy& policy, const Measure& measure)
{
    const std::size_t n = fields.size();
    std::vector<std::int32_t> step(n);
    for (std::size_t i = 0; i < n; ++i) {
        fields[i] = std::clamp(fields[i], -kMaxField, kMaxField);
        // Scaling would leave a zero at zero, so it becomes -1. This and the clamp change the
        // caller's fields even when the pass then returns without measuring.
        if (fields[i] == 0)
            fields[i] = -1;
        step[i] = policy.stepSign != 0 ? (policy.stepSign < 0 ? -1 : 1) : (fields[i] < 0 ? -1 : 1);
    }
    if (fittedSize <= 0 || newSize == fittedSize)
        return 0;
    const double ratio = double(newSize) / double(fittedSize);

    std::vector<std::int32_t> c(n);
    for (std::size_t i = 0; i < n; ++i)
        c[i] = Scaled(fields[i], ratio);

    int measures = 0;
    auto measured = [&] {
        ++measures;
        return measure(c);
    };
    // One step away from (+1) or toward (-1) zero for the candidates `which` accepts;
    // false when none could move (the bounds reached).
    std::vector<bool> lastMoved(n, false);
    auto stepAll = [&](int direction, auto which) {
        bool moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            // The flags describe the latest step only, which lets the growing branch undo exactly
            // one step, and only for the fields that took it.
            lastMoved[i] = false;
            if (!which(c[i]))
                continue;
            const std::int32_t next = c[i] + direction * step[i];
            if (Magnitude(next) > kMaxField)
                continue;
            c[i] = next;
            lastMoved[i] = true;
            moved = true;
        }
        return moved;
    };
    auto pastOne = [](std::int32_t v) { return Magnitude(v) > 1; };
    auto notZero = [](std::int32_t v) { return v != 0; };

    std::int32_t m = measured();
    if (m == fittedSize) {
        std::copy(c.begin(), c.end(), fields.begin());
        return measures;
    }
    if (m < newSize) {
        bool moved = policy.widthPass && !policy.singleItem ? stepAll(+1, notZero) : stepAll(+1, pastOne);
        for (int s = 0; s < kMaxSteps; ++s) {
            m = measured();
            // An exact hit is stepped back too: with newSize 100, measures of 96, 98 and 100 end
            // on the fonts that gave 98.
            if (m >= newSize) {
                // Back to the last candidates that fitted: the ones that moved step back.
                for (std::size_t i = 0; i < n; ++i)
                    if (lastMoved[i])
                        c[i] -= step[i];
                break;
            }
            if (AllWithinOne(c)) {
                if (!policy.widthPass && !policy.singleItem)
                    return measures; // the heights stay as they were
                break;
            }
            if (!moved)
                break; // the fonts stopped growing at their bounds
            moved = stepAll(+1, pastOne);
        }
    } else {
        if (policy.firstStepDownEveryNonZero)
            stepAll(-1, notZero);
        else
            stepAll(-1, pastOne);
        for (int s = 0; s < kMaxSteps; ++s) {
            m = measured();
            // Shrinking accepts an exact hit. Fonts already within -1..1 end it as well, so the
            // result can still measure more than newSize.
            if (m <= newSize || AllWithinOne(c))
                break;
            stepAll(-1, pastOne);
        }
    }
    std::copy(c.begin(), c.end(), fields.begin());
    return measures;
}

} // namespace console
