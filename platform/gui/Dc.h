#pragma once
// A drawing context with the rules the program's pixel arithmetic was written for, over a
// QPainter.
//
// Targets. A Dc on a QImage of Format_RGB32 (a window's back buffer, an off-screen image,
// an image that is later scaled onto a printer) supports everything below, raster
// operations included. A Dc on another QPainter (a printer, a PDF) draws lines, shapes,
// text and straight copies, but its raster operations other than copies and fills fail:
// Qt's printer engines ignore them, so such drawing goes into an image first
// (PrintCanvas.h); there the mixing modes of SetROP2 have no effect either. Do not copy
// the target image while a Dc is on it.
//
// Rules kept:
// - Rectangles have exclusive right and bottom edges; Rectangle and Ellipse draw inside
//   (l, t, r-1, b-1); FillRect fills exactly (r-l) x (b-t) pixels.
// - LineTo with a one-pixel pen leaves out its last pixel (so polylines and XOR drawing
//   touch every pixel once); a zero-length line draws nothing.
// - Colours are COLORREF (0x00BBGGRR).
// - Text is placed from its reference point (top-left by default), with an opaque or
//   transparent background, in the text colour; raster operations do not apply to text.
// - Selecting a pen, brush or font returns the one selected before (ScopedSelect restores
//   it at the end of a scope).
//
// One thread: a Dc and its target belong to the thread that draws (the GUI thread, or a
// worker that owns an off-screen image).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/core/Types.h"
#include "platform/gui/DrawObjects.h"
#include "platform/gui/Font.h"
#include "platform/gui/TextLayout.h"
#include "platform/gui/TextRun.h"

class QPainter;
class QRect;

namespace pf {

class PaletteBitmap;

enum class BkMode : std::uint8_t { Transparent = 1, Opaque = 2 };

// Text alignment of TextOut: one horizontal and one vertical value, or-ed.
struct TextAlign {
    static constexpr std::uint32_t kLeft = 0;
    static constexpr std::uint32_t kRight = 2;
    static constexpr std::uint32_t kCenter = 6;
    static constexpr std::uint32_t kTop = 0;
    static constexpr std::uint32_t kBottom = 8;
    static constexpr std::uint32_t kBaseline = 24;
};

class Dc {
public:
    // On an image of Format_RGB32 (std::invalid_argument otherwise).
    explicit Dc(QImage& target);
    // On a painter that is already active on some device (see the header comment).
    explicit Dc(QPainter& painter);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // The target image, or null for a painter target.
    QImage* Image() { return m_image; }
    const QImage* Image() const { return m_image; }
    QPainter& Painter() { return *m_painter; }
    // The target's size in pixels.
    Size GetSize() const;
    bool SupportsRasterOps() const { return m_image != nullptr; }

    // Tools. Each Select returns the tool it replaces.
    Pen Select(const Pen& pen);
    Brush Select(const Brush& brush);
    Font Select(const Font& font); // a null font selects the stock font
    const Pen& GetPen() const { return m_pen; }
    const Brush& GetBrush() const { return m_brush; }
    const Font& GetFont() const; // never null

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    BkMode SetBkMode(BkMode m);
    BkMode GetBkMode() const { return m_bkMode; }
    std::uint32_t SetTextAlign(std::uint32_t align);
    std::uint32_t GetTextAlign() const { return m_textAlign; }
    Rop2 SetROP2(Rop2 mode);
    Rop2 GetROP2() const { return m_rop2; }

    // Clipping to one rectangle (within the target); none means the whole target.
    void SetClipRect(const Rect& r);
    void ClearClip();
    std::optional<Rect> GetClipRect() const { return m_clip; }
    // The part of the target drawing can reach.
    Rect GetClipBox() const;

    // Lines with the current pen.
    Point MoveTo(std::int32_t x, std::int32_t y); // returns the previous position
    Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
    void LineTo(std::int32_t x, std::int32_t y);
    void LineTo(Point p) { LineTo(p.x, p.y); }
    Point GetCurrentPosition() const { return m_position; }
    void Polyline(const Point* points, std::size_t count);
    void Polyline(const std::vector<Point>& points) { Polyline(points.data(), points.size()); }

    // Shapes: outline with the pen, inside with the brush (alternate filling).
    void Polygon(const Point* points, std::size_t count);
    void Polygon(const std::vector<Point>& points) { Polygon(points.data(), points.size()); }
    void Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void Ellipse(const Rect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }

    // Fills and pixels (no pen, no ROP2).
    void FillRect(const Rect& r, const Brush& brush);
    void FillSolidRect(const Rect& r, COLORREF c) { FillRect(r, Brush::Solid(c)); }
    void FrameRect(const Rect& r, const Brush& brush); // one-pixel border inside r
    void InvertRect(const Rect& r);
    // The focus rectangle: every other pixel of r's one-pixel border inverted (XOR), so
    // that drawing it twice takes it away. Inside the clip box.
    void DrawFocusRect(const Rect& r);
    void SetPixel(std::int32_t x, std::int32_t y, COLORREF c);
    COLORREF GetPixel(std::int32_t x, std::int32_t y) const; // 0xFFFFFFFF outside or without an image

    // Text.
    void TextOut(std::int32_t x, std::int32_t y, std::string_view utf8);
    Size GetTextExtent(std::string_view utf8) const;
    TextMetrics GetTextMetrics() const { return GetFont().Metrics(); }
    // Draws (or with kCalcRect measures, setting r's right and bottom) text in a rectangle;
    // lines break at "\n", "\r\n" and "\r" unless kSingleLine. Returns the text's height.
    std::int32_t DrawText(std::string_view utf8, Rect& r, std::uint32_t format);
    // The same two through a label's run (TextRun.h): the same pixels, laid out once and
    // then filled from the run while the label stays as it was.
    void TextOut(std::int32_t x, std::int32_t y, std::string_view utf8, TextRun& run);
    std::int32_t DrawText(std::string_view utf8, Rect& r, std::uint32_t format, TextRun& run);

    // Block transfers. The source rectangle is clipped to the source, the destination to
    // the clip box. Sources: an image of any format (Indexed8 through its colour table) or
    // a palette bitmap. False when the target cannot apply the operation (raster
    // operations on a painter target) or nothing was given.
    bool BitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                std::int32_t sx, std::int32_t sy, Rop rop);
    bool BitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const PaletteBitmap& src,
                std::int32_t sx, std::int32_t sy, Rop rop);
    // Nearest-pixel scaling of (sx, sy, sw, sh) onto (x, y, w, h).
    bool StretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                    std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Rop rop);
    bool StretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const PaletteBitmap& src,
                    std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, Rop rop);
    // Operations without a source (brush and destination only): Whiteness, Blackness,
    // DstInvert, PatCopy, PatInvert.
    bool PatBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rop rop);

    // Every tool, colour, mode, position and the clip, restored at the end of a scope.
    class SavedState {
    public:
        explicit SavedState(Dc& dc);
        ~SavedState();
        SavedState(const SavedState&) = delete;
        SavedState& operator=(const SavedState&) = delete;

    private:
        Dc& m_dc;
        Pen m_pen;
        Brush m_brush;
        Font m_font;
        COLORREF m_textColor, m_bkColor;
        BkMode m_bkMode;
        std::uint32_t m_textAlign;
        Rop2 m_rop2;
        Point m_position;
        std::optional<Rect> m_clip;
    };

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyClip();
    void DrawSegment(Point a, Point b);
    void RasterLine(Point a, Point b);
    void Mixed(const std::function<void(QPainter&)>& draw, const QRect& shapeBounds);
    // Where Mixed draws a shape of these bounds: the clip box, and in a mixing mode only
    // the bounds with a margin of the pen's width.
    Rect MixedArea(const QRect& shapeBounds) const;
    void DrawTextLine(std::int32_t x, std::int32_t y, std::u32string_view line, bool expandTabs,
                      bool opaque);
    // TextOut's text as code points, its width and its box's offset from the reference
    // point by the alignment.
    struct TextBox {
        std::u32string text;
        std::int32_t width = 0, dx = 0, dy = 0;
    };
    TextBox PlaceText(std::string_view utf8) const;
    // The top-left corner of each line of DrawText's layout in r.
    static std::vector<Point> PlaceLines(const TextLayout& layout, const Rect& r, std::uint32_t format);
    // TextRun.cpp: makes the run's layout for the Dc's font and modes, and fills spans.
    void MakeTextOutRun(TextRun& run, std::string_view utf8);
    void MakeDrawTextRun(TextRun& run, std::string_view utf8, const Rect& r, std::uint32_t format);
    void FillRun(const TextRun& run, Point origin);
    bool Transfer(const Rect& dst, const QImage& src, const Rect& srcRect, Rop rop);

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;

    Pen m_pen;
    Brush m_brush;
    Font m_font;
    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    BkMode m_bkMode = BkMode::Opaque;
    std::uint32_t m_textAlign = TextAlign::kLeft | TextAlign::kTop;
    Rop2 m_rop2 = Rop2::CopyPen;
    Point m_position;
    std::optional<Rect> m_clip;
    std::int32_t m_dashPhase = 0; // pixels into the dash pattern; a move starts it again
};

// Selects a tool for the length of a scope and then puts back the one it replaced.
template <class T>
class ScopedSelect {
public:
    ScopedSelect(Dc& dc, const T& tool) : m_dc(dc), m_old(dc.Select(tool)) {}
    ~ScopedSelect() { m_dc.Select(m_old); }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    Dc& m_dc;
    T m_old;
};

// The font a Dc uses while no font is selected: bold, 16 pixels high (GUI thread).
const Font& StockFont();

} // namespace pf
