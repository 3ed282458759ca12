#pragma once
// The record of an installed NOAA BSB/KAP chart. It carries the chart's whole header
// knowledge (texts, raster size, calibration, border polygon, reference points, palette)
// so that a chart opens and a coverage test runs without parsing the header again.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charts/manager/InstalledChart.h"
#include "platform/core/Types.h"
#include "platform/gui/Palette.h"

// A calibration corner: its position and its image pixel.
struct NOAACalibrationCorner {
    LatLon position;
    pf::Point pixel;
};

class CInstalledChartNOAARaster : public CInstalledChart {
    PF_DECLARE_RUNTIME_CLASS(CInstalledChartNOAARaster)
public:
    CInstalledChartNOAARaster();
    ~CInstalledChartNOAARaster() override;

    // The record in its stored order (see the source). Loading checks every count and
    // length against the bytes left and the palette and run-byte values against each
    // other: a fault is a pf::ArchiveError, and the record is then not used.
    void Serialize(pf::Archive& ar) override;

    // North-up charts: the box of the corners; skewed charts: the border polygon.
    bool ContainsPosition(const LatLon& position) const override;
    // Small scales (1:500000 and smaller), skewed rasters and every projection but Mercator.
    bool NeedsFrameView() const override;
    void Uninstall(InstalledChartList& list) override;

    // "<number> - <title> (NOAA Raster)"
    static std::string DisplayName(std::string_view number, std::string_view title);

    // The crossing-number test of a border polygon (west-positive longitudes): an edge
    // counts when the position's latitude lies between its ends' (ends included) and the
    // edge crosses that parallel east of the position, ends included. Edges along a
    // parallel never count. A vertex at the position's latitude is met by both its edges
    // (and so counted twice), as charts installed before have always been tested.
    static bool PolygonContains(const std::vector<LatLon>& polygon, const LatLon& position);

    std::int32_t RefCount() const { return std::int32_t(m_refPositions.size()); }
    std::int32_t PlyCount() const { return std::int32_t(m_plyPositions.size()); }
    std::int32_t ColorCount() const { return m_palette.Count(); }

    std::string m_chartPath;       // full path of the installed BSB file; identifies the record
    std::string m_title;           // NA
    std::string m_number;          // the chart file's name without its extension
    std::string m_sourceEdition;   // CED/SE
    std::string m_rasterEdition;   // CED/RE
    std::string m_editionDate;     // CED/ED
    std::string m_depthUnits;      // KNP/UN
    std::string m_projection;      // KNP/PR: "MERCATOR" or "POLYCONIC"
    std::string m_soundingDatum;   // KNP/SD
    std::string m_geodeticDatum;   // KNP/GD
    double m_pixelSizeY = 0.0;     // KNP/DY
    double m_pixelSizeX = 0.0;     // KNP/DX
    std::int32_t m_rasterHeight = 0;
    std::int32_t m_rasterWidth = 0;
    NOAACalibrationCorner m_calNW, m_calNE, m_calSW, m_calSE; // the base corners copy their positions
    double m_projParam = 0.0;      // a polyconic chart's central meridian (west-positive); 0 for Mercator
    std::vector<LatLon> m_refPositions;
    std::vector<pf::Point> m_refPixels; // as many as m_refPositions
    std::vector<LatLon> m_plyPositions; // the border polygon
    std::string m_version;         // VER
    std::int32_t m_ost = 0;        // OST
    std::int32_t m_ifm = 0;        // IFM, 1 to 7
    pf::Palette m_palette;         // version 0x300 and the colours (red, green, blue, flags)
    std::uint8_t m_blackIndex = 0; // first entry with red, green and blue 0; 0 when none
    std::array<double, 4> m_calibration{}; // the Mercator calibration kept at install; a polyconic chart sets only the fourth
    double m_skew = 0.0;           // degrees (KNP/SK); any value but 0 makes the chart skewed
    std::int32_t m_colorShift = 0; // 7 - IFM: the right shift of the colour out of a run byte
    std::uint8_t m_runMask = 0;    // (1 << (7 - IFM)) - 1: the run-length bits of a run byte
};
