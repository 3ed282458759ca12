#pragma once
// The latitude and longitude grid of the Mercator charts: the choice of line spacing, the
// label texts and fonts, and the drawing of lines and labels straight into a chart's 8-bit
// view image. The empty plotting grid draws its whole view this way; a grid-mode raster
// chart draws its margins (CMercatorChartBase::FillMargins) this way.
//
// The drawing asks the chart only for what every chart answers: its conversions
// (PointToLatLon, LatLonToViewPixel), its corners, origin pixel and zoom, and the palette
// entries nearest to black and white. Lines and labels are clipped to the image's columns
// and rows, so the padding columns of a row stay as they were.
//
// GUI thread only (fonts and the label renderer are Qt's).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/gui/Font.h"

class CChartBase;
class ChartImage;

// The spacing of grid lines, in degrees, for a span of that many degrees: the first row
// of the table whose bound the span strictly exceeds (30 degrees above 90, ... 0.1 minute
// at 0.01 and below).
double GridStepForSpan(double spanDeg);

// Label texts. A longitude (west-positive degrees): "%.3d %.2d %c", or "%.3d %.2d.%.02d %c"
// when it has hundredths of a minute, with 'E' or 'W' and a blank at 0 and 180
// ("122 30 W", "000 00.25 W", "180 00  "). A latitude the same with two digits of degrees
// and 'N' or 'S' ("05 00 S").
std::string GridLongitudeLabel(double lonDeg);
std::string GridLatitudeLabel(double latDeg);

// The label font height of a screen: its height in pixels / 50.
std::int32_t GridLabelFontHeight(std::int32_t screenHeightPx);
// The height in pixels of the screen the program shows its windows on (the primary
// screen); 768 when there is none (no application object, no screen).
std::int32_t GridScreenHeight();

// The main frame's client rectangle, from whose corners the spans of the line spacing
// are measured. The shell installs the real one once its frame exists; until then a
// stand-in of a settable size (1024 x 768 to begin with) answers.
void SetMainFrameClientRectSource(std::function<pf::Rect()> source);
void SetMainFrameClientSize(pf::Size size);
pf::Rect MainFrameClientRect();

// One label as it was drawn: its text, the point it was drawn from (the text's top-left
// corner before a rotation) and its box in view pixels (exclusive right and bottom).
struct GridLabel {
    std::string text;
    bool rotated = false; // a longitude label: the text runs downwards
    pf::Point anchor;
    pf::Rect box;
};

class ChartGrid {
public:
    // The two label fonts ("Arial", normal weight, Swiss family) with a cell height of
    // labelFontHeight pixels; the longitude font turned to run downwards (escapement 2700).
    // They are made when first needed, so that a chart can be built and converted
    // without a GUI application (a worker, a tool).
    explicit ChartGrid(std::int32_t labelFontHeight);

    std::int32_t LabelFontHeight() const { return m_fontHeight; }
    std::int32_t LabelHalfHeight() const { return m_fontHeight / 2; }
    const pf::Font& LabelFont() const;
    const pf::Font& RotatedLabelFont() const;

    // The spacing last chosen by DrawGrid (0 before the first).
    double LatStep() const { return m_latStep; }
    double LonStep() const { return m_lonStep; }

    // Fills view pixels left..right, top..bottom (inclusive) with colorIndex and draws the
    // grid lines over them in the colour nearest to black, at the spacing chosen from the
    // main frame's client rectangle as the chart converts it.
    void DrawGrid(const CChartBase& chart, ChartImage& image, std::int32_t colorIndex, std::int32_t left,
                  std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Writes the labels of the lines DrawGrid chose along the edges asked for of the
    // region (inclusive): black text on an opaque white box. Nothing without a GUI
    // application (no fonts). With skipOverImage a label
    // whose box meets the chart image's rectangle (between its NW and SE corners) is left out.
    void DrawGridLabels(const CChartBase& chart, ChartImage& image, std::int32_t left, std::int32_t top,
                        std::int32_t right, std::int32_t bottom, bool labelLeft, bool labelTop, bool labelRight,
                        bool labelBottom, bool skipOverImage);

    // What the last calls drew, for tests and diagnostics: the columns of longitude lines
    // and the rows of latitude lines (view pixels) of the last DrawGrid, and the labels
    // of the DrawGridLabels calls since that DrawGrid.
    const std::vector<std::int32_t>& LineColumns() const { return m_lineColumns; }
    const std::vector<std::int32_t>& LineRows() const { return m_lineRows; }
    const std::vector<GridLabel>& Labels() const { return m_labels; }

private:
    // A label's pixels: 1 for ink, 0 for the box, row by row over the box.
    struct Mask {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> ink;
    };
    const Mask& LabelMask(const std::string& text, bool rotated);
    void PutLabel(ChartImage& image, const GridLabel& label, const Mask& mask, std::uint8_t inkIndex,
                  std::uint8_t paperIndex);

    void MakeFonts() const;

    std::int32_t m_fontHeight = 0;
    mutable pf::Font m_font;        // null until MakeFonts
    mutable pf::Font m_rotatedFont;
    double m_latStep = 0.0;
    double m_lonStep = 0.0;
    std::vector<std::int32_t> m_lineColumns;
    std::vector<std::int32_t> m_lineRows;
    std::vector<GridLabel> m_labels;
    std::map<std::pair<std::string, bool>, Mask> m_masks; // rendered labels, by text and direction
};
