#pragma once
// A label's text laid out and rasterised once, for drawing it again by filling pixels.
//
// A TextRun belongs to one label (a mark's name in one view, a leg's range and bearing).
// Dc::TextOut and Dc::DrawText given a run draw through it: while the text, the font, the
// background mode, the alignment and (for DrawText) the format and the rectangle's size
// are those it was made for, the label's pixels are filled from it; otherwise it is made
// again first, by drawing the label once with the Dc's own text code into a scratch image
// and keeping which pixels that drawing set. So the cached drawing sets exactly the pixels
// the plain drawing sets: the glyphs and the opaque background, each in the colour the Dc
// holds at the time of drawing. The run keeps shapes, not colours: a change of colours
// (the night colours) needs no new layout.
//
// Labels of the same text, font and modes share one layout (a thread's runs find each
// other's), so a second window, or a second mark of the same name, lays out nothing.
//
// A label that cannot be kept as shapes (an antialiased or coloured glyph, a turned font,
// a painter target, a picture larger than a run can hold) is drawn by the plain code
// every time.
//
// A run is used by one thread at a time (its owner's: labels are drawn on the GUI thread
// under the model lock).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Font.h"

namespace pf {

class Dc;

class TextRun {
public:
    // Forgets the layout: the next drawing makes or finds it again.
    void Clear();
    // Whether no layout is held.
    bool IsEmpty() const { return !m_shape; }
    // The text of the layout held (empty when none).
    const std::string& Text() const { return m_key.text; }
    // Whether the layout held is drawn from the run (false: by the plain code).
    bool IsExact() const { return m_shape && m_shape->exact; }
    // How many times a layout was taken for this run, made or found (tests).
    int Builds() const { return m_builds; }

    // For comparisons: while set, this thread draws every label by the plain code and
    // leaves its run as it is.
    static void SetDrawPlainly(bool plainly);
    static bool DrawsPlainly();

    // One row's stretch of pixels [x0, x1) at y, relative to the label's reference point.
    struct Span {
        std::int16_t y, x0, x1;
    };
    // What a layout is made for.
    struct Key {
        std::string text;
        Font font;
        std::uint8_t mode = 0;       // the background mode
        std::uint32_t align = 0;     // TextOut's alignment
        std::uint32_t format = 0;    // DrawText's format, or kTextOut
        std::int32_t w = 0, h = 0;   // DrawText's rectangle size
        friend bool operator==(const Key&, const Key&) = default;
    };
    static constexpr std::uint32_t kTextOut = 0xFFFFFFFFu;

    // The pixels of a layout, relative to the reference point: the opaque background's
    // rectangles, and the ink as one bit a pixel of its box, row by row in 64-bit words.
    struct Shape {
        bool exact = false; // false: the plain code draws this label
        std::vector<Rect> background;
        Rect box;
        std::int32_t words = 0; // a row's words
        std::vector<std::uint64_t> ink;
        std::int32_t height = 0; // DrawText's result
    };

private:
    friend class Dc;

    bool Matches(std::string_view text, const Font& font, std::uint8_t mode, std::uint32_t align,
                 std::uint32_t format, std::int32_t w, std::int32_t h) const
    {
        return m_shape && m_key.font == font && m_key.mode == mode && m_key.align == align &&
               m_key.format == format && m_key.w == w && m_key.h == h && m_key.text == text;
    }

    Key m_key;
    std::shared_ptr<const Shape> m_shape;
    int m_builds = 0;
};

} // namespace pf
