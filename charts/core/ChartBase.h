#pragma once
// The root of every chart object. A chart renders one installed chart (or the empty
// plotting grid) into an 8-bit palette image the size of one chart view, keeps the view's
// place on the chart (origin and zoom), scrolls that image, and converts between view
// pixels and positions. The chart view owns exactly one chart and talks to it only
// through the operations below.
//
// Coordinates. Projected coordinates ("chart units") are centimetres of paper at the
// native scale, x growing WEST, y north. Image pixels are pixels of the whole raster at
// zoom 1, x right, y down. View pixels are pixels of the view's client area:
// view = (image - origin pixel) / zoom in integer division.
//
// Threads. Everything runs on the GUI thread except LatLonToViewPixel (and the projection
// under it), which the track-recording and arrival-watch threads also call while they hold
// the object manager's model lock. The chart has no lock of its own: every conversion is a
// pure read of the fields, and whoever changes the origin, the zoom or the calibration of
// a chart that is shown (scrolling, centring, zooming, loading the view state) holds the
// model lock while doing so.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/core/ChartImage.h"
#include "model/core/LatLon.h"
#include "platform/core/RuntimeClass.h"
#include "platform/core/Types.h"
#include "platform/gui/Palette.h"

class CInstalledChart;
class CCorvexView; // the chart view (the shell's)
class CCorvexDoc;  // its document, against which chart errors are reported

namespace pf {
class Dc;
}

// Frame modes (also stored per chart window in the state file).
inline constexpr std::int32_t CHART_MODE_GRID = 0;  // a Mercator raster may be scrolled off its image
inline constexpr std::int32_t CHART_MODE_FRAME = 1; // the origin stays inside the chart image

// The largest zoom (image pixels a view pixel) a chart is shown at: the largest QuickView
// reduction, and the plotting grid's. A view state read with a zoom outside 1 to this
// takes the nearest of the two.
inline constexpr std::int32_t kLargestChartZoom = 32768;

// Whether the program shows its night colours: set by the main frame when the user
// switches, read by charts when they open (GUI thread). 1 night, 0 day.
extern int g_bNightColors;

// One corner of a chart: its position and its image pixel (zoom 1).
struct ChartCorner {
    LatLon position;
    pf::Point pixel;
};

// Indexes of CChartBase::m_corners. Note the order: the installed-chart record keeps
// NW, NE, SE, SW instead.
enum ChartCornerIndex : int { CORNER_NW = 0, CORNER_NE = 1, CORNER_SW = 2, CORNER_SE = 3 };

class CChartBase : public pf::Object {
public:
    CChartBase();
    ~CChartBase() override;
    CChartBase(const CChartBase&) = delete;
    CChartBase& operator=(const CChartBase&) = delete;

    // The view state (origin, zoom) inside the state file; the root stores nothing.
    // void Serialize(pf::Archive& ar) override;   (pf::Object's)

    // Opens the chart on its installed-chart record (not owned; the chart manager owns
    // records): reads what the chart needs and makes its palettes. False after the failure
    // has been reported; the caller then deletes the chart.
    virtual bool Open(CInstalledChart* record) = 0;
    // A new chart of the same class on the same record with the same view state, or null.
    virtual std::unique_ptr<CChartBase> Clone() const = 0;
    // Deletes the chart's own files (the uninstall dialog).
    virtual void RemoveChartFiles() = 0;

    // The view image. rect is the view's client rectangle; the image has
    // (rect.right - rect.left + 1) columns and (rect.bottom - rect.top + 1) rows: the edges
    // are taken as inclusive here, and every scroll limit of the charts is built on that.
    // CreateImage makes and renders it; false after a report.
    virtual bool CreateImage(const pf::Rect& rect) = 0;
    // Nothing when force is false and rect is the rectangle of the current image;
    // otherwise a new image (CreateImage).
    virtual bool UpdateImage(const pf::Rect& rect, bool force) = 0;
    // A new image, whatever the rectangle (after a palette change or a re-origin).
    virtual bool RebuildImage(const pf::Rect& rect) = 0;
    // Copies the rectangle of the image to the same place in dc, straight. Always true.
    virtual bool Draw(pf::Dc& dc, const pf::Rect& rect) = 0;

    // Moves the view n view pixels north (east, south, west). The chart may reduce n to
    // what is possible (0 when nothing may move), moves the origin pixel by n x zoom image
    // pixels, shifts the image and renders the uncovered strip; the caller then scrolls
    // the window by the n returned. False only when rendering the strip failed (reported).
    virtual bool ScrollNorth(const pf::Rect& rect, std::int32_t& n) = 0;
    virtual bool ScrollEast(const pf::Rect& rect, std::int32_t& n) = 0;
    virtual bool ScrollSouth(const pf::Rect& rect, std::int32_t& n) = 0;
    virtual bool ScrollWest(const pf::Rect& rect, std::int32_t& n) = 0;
    // The parts of the view (view pixels) that the scrolls since the last call drew afresh
    // beyond the strips they uncovered: the plotting grid's whole view, a grid-mode chart's
    // margins (their labels stay along the view's edges). The window cannot keep what it
    // showed there. Emptied by the call.
    std::vector<pf::Rect> TakeRedrawnBeyondStrip() { return std::exchange(m_redrawnBeyondStrip, {}); }

    // Sets the origin so that the position falls at the middle of the rectangle; renders
    // nothing (the caller follows with UpdateImage or RebuildImage). The root does nothing.
    virtual void CenterOn(const LatLon& position, const pf::Rect& rect);

    // Conversions (the origin and zoom at the moment of the call). The root answers zeros.
    virtual LatLon PixelToLatLon(std::int32_t x, std::int32_t y) const;
    virtual LatLon PointToLatLon(const pf::Point& p) const;
    virtual pf::Point LatLonToImagePixel(const LatLon& position) const;
    // Also called from worker threads holding the model lock (see the header comment).
    virtual pf::Point LatLonToViewPixel(const LatLon& position) const;
    virtual double PixelsToKm(double latitude, std::int32_t pixels) const;

    // Zoom: effective scale = native scale x zoom. The root does nothing.
    virtual void SetScaleZoom(std::uint32_t effectiveScale, std::int32_t zoom);
    // Width and height of the whole raster at zoom 1; (0, 0) in the root.
    virtual pf::Size GetImageSize() const;
    // The border the chart's header draws around what the raster shows of the chart, in
    // image pixels (zoom 1, rounded); empty where the chart knows none (the root, the
    // plotting grid).
    virtual std::vector<pf::Point> BorderPixels() const;

    // The view that shows the chart and its document (set by the view when it takes the
    // chart); chart errors while rendering are reported against that document.
    void SetView(CCorvexView* view, CCorvexDoc* document)
    {
        m_view = view;
        m_document = document;
    }
    CCorvexView* View() const { return m_view; }
    CCorvexDoc* Document() const { return m_document; }

    // Day or night colours: the caller switches and then calls RebuildImage.
    void UseNightPalette(bool night);
    bool IsNightPalette() const { return m_palette == &m_nightPalette; }
    const pf::Palette& CurrentPalette() const { return *m_palette; }
    // The entry of the palette in use nearest to black, or to white (the grid's lines and paper).
    std::int32_t NearestToBlack() const;
    std::int32_t NearestToWhite() const;

    const ChartImage& Image() const { return m_image; }
    const ChartBitmapInfo& BitmapInfo() const { return m_bitmapInfo; }

    // Read access for the view, QuickView and the property pages.
    const std::string& Title() const { return m_title; }
    CInstalledChart* Record() const { return m_record; }
    std::int32_t FrameMode() const { return m_frameMode; }
    void SetFrameMode(std::int32_t mode) { m_frameMode = mode; } // the factory, after Open
    const LatLon& Origin() const { return m_origin; }
    pf::Point OriginPixel() const { return m_originPixel; }
    std::int32_t Zoom() const { return m_zoom; }
    std::uint32_t Scale() const { return m_scale; }
    double Skew() const { return m_skew; }
    std::int32_t DatumIndex() const { return m_datumIndex; }
    const std::string& GeodeticDatum() const { return m_geodeticDatum; }
    const std::string& SoundingDatum() const { return m_soundingDatum; }
    std::int32_t ColorCount() const { return m_colorCount; }
    // Whether a row drawn so far was damaged (cut short, or with colours the palette does
    // not have): it is drawn as far as it goes, for the chart window to report once.
    bool RowsDamaged() const { return m_rowsDamaged; }
    const ChartCorner& Corner(ChartCornerIndex i) const { return m_corners[std::size_t(i)]; }

protected:
    std::vector<pf::Rect> m_redrawnBeyondStrip; // see TakeRedrawnBeyondStrip
    // Image pixel (zoom 1) of a view pixel at the current origin and zoom, and the view
    // pixel of an image pixel; both saturate instead of overflowing. A zoom below 1
    // (before Open) counts as 1.
    pf::Point ViewToImagePixel(std::int32_t x, std::int32_t y) const;
    pf::Point ImageToViewPixel(pf::Point image) const;
    std::int32_t EffectiveZoom() const { return m_zoom < 1 ? 1 : m_zoom; }

    // The palettes from the day palette as read: the night copy and the one in use chosen
    // by g_bNightColors.
    void SetPalettes(const pf::Palette& day);

    // The common part of CreateImage: the bitmap header and a zero-filled image for the
    // rectangle (inclusive edges, see CreateImage) showing the palette in use. A failure
    // is fatal and names `context` (the chart's name text). Returns false only where the
    // fatal report returns (tests).
    // Not `zeroed`: the chart writes every pixel itself (see ChartImage::Create).
    bool MakeImage(const pf::Rect& rect, const std::string& context, bool zeroed = true);
    void ReleaseImage();
    // UpdateImage as every chart does it: current is the rectangle of the present image.
    bool UpdateImageAsUsual(const pf::Rect& rect, const pf::Rect& current, bool force);
    // Draw as every chart does it.
    bool DrawImage(pf::Dc& dc, const pf::Rect& rect) const { return m_image.Draw(dc, rect); }

    // Fields every projection and reader shares, in chart units where they are lengths.
    double m_semiMajor = 0.0;      // equatorial radius
    double m_semiMinor = 0.0;      // polar radius
    double m_flattening = 0.0;
    double m_eccentricity = 0.0;
    double m_eccentricitySq = 0.0;
    double m_unitsPerPixelX = 0.0; // calibration: chart units per image pixel across
    double m_unitsPerPixelY = 0.0; // and down
    double m_topNorthing = 0.0;    // projected y of image row 0
    double m_leftEasting = 0.0;    // projected x of image column 0 (west-positive)
    double m_dateLineEasting = 0.0; // projected x of the 180-degree meridian
    CCorvexView* m_view = nullptr;
    CCorvexDoc* m_document = nullptr;
    std::string m_title;
    CInstalledChart* m_record = nullptr; // not owned
    std::int32_t m_frameMode = CHART_MODE_GRID;
    LatLon m_origin;                     // undefined until a chart sets it
    pf::Point m_originPixel;             // image pixel shown at view pixel (0, 0)
    std::int32_t m_zoom = 0;             // one view pixel shows zoom x zoom image pixels
    std::uint32_t m_scale = 0;           // native scale denominator
    double m_skew = 0.0;                 // degrees; 0 = north-up
    std::int32_t m_datumIndex = 0;
    std::string m_geodeticDatum;
    std::string m_soundingDatum;
    pf::Palette m_dayPalette;            // as read
    pf::Palette m_nightPalette;          // every colour halved
    const pf::Palette* m_palette = &m_dayPalette; // the one in use
    std::int32_t m_colorCount = 0;
    ChartBitmapInfo m_bitmapInfo;
    std::int32_t m_stride = 0;           // bytes per image row
    ChartImage m_image;
    std::array<ChartCorner, 4> m_corners; // NW, NE, SW, SE
    bool m_rowsDamaged = false;
};
