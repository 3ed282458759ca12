#pragma once
// Fitting a pane's fonts to a size the user gave it: one LOGFONT field (the widths or the
// heights) of every item of the pane scaled by the ratio of the new to the fitted size and
// then stepped one pixel at a time until the measured pane just fits. One engine; the pane
// classes give the measure and the policy.
//
// Every loop ends: at most kMaxSteps steps, and no field beyond a magnitude of kMaxField,
// so a font that stops growing (a face without the size, a stretch Qt ignores) ends the
// fit with every field in bounds.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace console {

struct FitPolicy {
    // The width pass: the first step away from zero takes every candidate that is not 0,
    // and when the candidates all lie within -1..1 while growing they are kept. The height
    // pass steps only candidates past a magnitude of 1, and then keeps the fields it had.
    bool widthPass = true;
    // The first step toward zero takes every candidate that is not 0 as well (the
    // position panes, in both passes).
    bool firstStepDownEveryNonZero = false;
    // One item: every step, the first too, takes only candidates past a magnitude of 1,
    // and candidates within -1..1 are kept, growing or shrinking.
    bool singleItem = false;
    // The sign of every step away from zero (+1 or -1); 0 takes each field's own sign.
    int stepSign = 0;
};

class FontFitter {
public:
    static constexpr int kMaxSteps = 2000;
    static constexpr std::int32_t kMaxField = 1000;

    // The pane's dimension measured with fonts whose field takes the candidate values.
    using Measure = std::function<std::int32_t(std::span<const std::int32_t> candidates)>;

    // One pass over `fields` (changed in place). Returns the number of measures taken.
    static int Pass(std::span<std::int32_t> fields, std::int32_t newSize, std::int32_t fittedSize,
                    const FitPolicy& policy, const Measure& measure);

    // The candidate of a field for a ratio: the product rounded half away from zero, held to
    // the bounds.
    static std::int32_t Scaled(std::int32_t field, double ratio);
};

} // namespace console
