#include "charts/manager/InstalledChartNOAARaster.h"

#include <algorithm>
#include <cmath>

#include "charts/manager/InstalledChartList.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"
#include "platform/core/FileSystem.h"

PF_IMPLEMENT_SERIAL(CInstalledChartNOAARaster, CInstalledChart, 2)

namespace {

constexpr std::int32_t kMaxColors = pf::Palette::kTableSize;
constexpr std::uint64_t kLatLonBytes = 16;
constexpr std::uint64_t kPixelBytes = 8;

void TransferPixel(pf::Archive& ar, pf::Point& p)
{
    ar.Transfer(p.x);
    ar.Transfer(p.y);
}

[[noreturn]] void Corrupt(const pf::Archive& ar, const char* what)
{
    throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, ar.Offset(), what);
}

} // namespace

CInstalledChartNOAARaster::CInstalledChartNOAARaster() = default;
CInstalledChartNOAARaster::~CInstalledChartNOAARaster() = default;

// The stored order, the same both ways:
//   base part; the positions of the NW, NE, SE, SW calibration corners; chart path, in-place
//   flag; title, number, source edition, raster edition, edition date, depth units,
//   projection, sounding datum, geodetic datum; pixel size x, y, skew; raster height,
//   width; the NW, NE, SE, SW corner pixels; REF, PLY and colour counts, OST, IFM; version;
//   scale, colour shift, run mask (a byte); the four calibration values, the projection
//   parameter; the palette block (WORD version, WORD count, four bytes a colour); the black
//   index (a byte); the REF pixels; the QuickView path; the PLY positions; the REF positions.
void CInstalledChartNOAARaster::Serialize(pf::Archive& ar)
{
    CInstalledChart::Serialize(ar);
    m_calNW.position.Serialize(ar);
    m_calNE.position.Serialize(ar);
    m_calSE.position.Serialize(ar);
    m_calSW.position.Serialize(ar);
    ar.Transfer(m_chartPath);
    ar.Transfer(m_inPlace);
    for (std::string* text : {&m_title, &m_number, &m_sourceEdition, &m_rasterEdition, &m_editionDate,
                              &m_depthUnits, &m_projection, &m_soundingDatum, &m_geodeticDatum})
        ar.Transfer(*text);
    ar.Transfer(m_pixelSizeX);
    ar.Transfer(m_pixelSizeY);
    ar.Transfer(m_skew);
    ar.Transfer(m_rasterHeight);
    ar.Transfer(m_rasterWidth);
    TransferPixel(ar, m_calNW.pixel);
    TransferPixel(ar, m_calNE.pixel);
    TransferPixel(ar, m_calSE.pixel);
    TransferPixel(ar, m_calSW.pixel);

    std::int32_t refCount = RefCount();
    std::int32_t plyCount = PlyCount();
    std::int32_t colorCount = ColorCount();
    ar.Transfer(refCount);
    ar.Transfer(plyCount);
    ar.Transfer(colorCount);
    ar.Transfer(m_ost);
    ar.Transfer(m_ifm);
    if (ar.IsLoading()) {
        if (refCount < 0 || plyCount < 0)
            Corrupt(ar, "negative REF or PLY count");
        if (colorCount < 1 || colorCount > kMaxColors)
            Corrupt(ar, "colour count outside 1 to 256");
        if (m_ifm < 1 || m_ifm > 7)
            Corrupt(ar, "IFM outside 1 to 7");
        // The charts take their raster's size from the record: the limits of every image
        // and scroll are computed from it.
        if (m_rasterWidth < 0 || m_rasterHeight < 0)
            Corrupt(ar, "negative raster width or height");
        // What the counts promise must still be in the file before anything is allocated:
        // the fixed fields, the palette block, the pixels and positions, two strings.
        const std::uint64_t promised = 1 + 4 + 4 + 1 + 5 * 8 + (4 + 4 * std::uint64_t(colorCount)) + 1 +
                                       std::uint64_t(refCount) * (kPixelBytes + kLatLonBytes) + 1 +
                                       std::uint64_t(plyCount) * kLatLonBytes;
        ar.RequireRemaining(1, promised);
    }
    ar.Transfer(m_version);
    ar.Transfer(m_scale);
    ar.Transfer(m_colorShift);
    ar.Transfer(m_runMask);
    if (ar.IsLoading()) {
        if (m_colorShift != 7 - m_ifm || m_runMask != std::uint8_t((1u << (7 - m_ifm)) - 1u))
            Corrupt(ar, "colour shift or run mask disagrees with IFM");
    }
    for (double& value : m_calibration)
        ar.Transfer(value);
    ar.Transfer(m_projParam);

    if (ar.IsStoring()) {
        ar.WriteUInt16(m_palette.Version());
        ar.WriteUInt16(std::uint16_t(colorCount));
        for (const pf::PaletteEntry& e : m_palette.Entries()) {
            ar.WriteUInt8(e.red);
            ar.WriteUInt8(e.green);
            ar.WriteUInt8(e.blue);
            ar.WriteUInt8(e.flags);
        }
    } else {
        const std::uint16_t version = ar.ReadUInt16();
        const std::uint16_t entries = ar.ReadUInt16();
        if (entries != colorCount)
            Corrupt(ar, "palette block count differs from the colour count");
        std::vector<pf::PaletteEntry> colours(static_cast<std::size_t>(colorCount));
        for (pf::PaletteEntry& e : colours) {
            e.red = ar.ReadUInt8();
            e.green = ar.ReadUInt8();
            e.blue = ar.ReadUInt8();
            e.flags = ar.ReadUInt8();
        }
        m_palette = pf::Palette(std::move(colours), version);
    }
    ar.Transfer(m_blackIndex);

    if (ar.IsLoading()) {
        m_plyPositions.assign(std::size_t(plyCount), LatLon());
        m_refPositions.assign(std::size_t(refCount), LatLon());
        m_refPixels.assign(std::size_t(refCount), pf::Point());
    }
    for (std::int32_t i = 0; i < refCount; ++i) {
        pf::Point p = std::size_t(i) < m_refPixels.size() ? m_refPixels[std::size_t(i)] : pf::Point();
        TransferPixel(ar, p);
        if (ar.IsLoading())
            m_refPixels[std::size_t(i)] = p;
    }
    ar.Transfer(m_quickViewPath);
    for (LatLon& p : m_plyPositions)
        p.Serialize(ar);
    for (LatLon& p : m_refPositions)
        p.Serialize(ar);
    if (ar.IsLoading()) {
        // Installing clamps and wraps every one onto the globe. The charts fit their
        // calibration to the REF points and frame the raster by the PLY points: one far off
        // the globe made a chart that took tens of seconds to draw.
        const auto onGlobe = [](const LatLon& p) {
            return std::fabs(p.latitude) <= 90.0 && std::fabs(p.longitude) <= 180.0;
        };
        if (!std::all_of(m_plyPositions.begin(), m_plyPositions.end(), onGlobe) ||
            !std::all_of(m_refPositions.begin(), m_refPositions.end(), onGlobe))
            Corrupt(ar, "a REF or PLY position off the globe");
    }
}

bool CInstalledChartNOAARaster::ContainsPosition(const LatLon& position) const
{
    if (m_skew == 0.0)
        return BoxContains(position);
    return PolygonContains(m_plyPositions, position);
}

bool CInstalledChartNOAARaster::PolygonContains(const std::vector<LatLon>& polygon, const LatLon& position)
{
    if (polygon.empty())
        return false;
    const double lat = position.latitude;
    const double lon = position.longitude;
    int crossings = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const LatLon& a = polygon[i];
        const LatLon& b = polygon[(i + 1) % polygon.size()];
        if (!(std::min(a.latitude, b.latitude) <= lat && lat <= std::max(a.latitude, b.latitude)))
            continue;
        if (a.latitude == b.latitude) // along a parallel: no single crossing
            continue;
        double x;
        if (a.longitude == b.longitude) {
            x = a.longitude;
        } else {
            const double slope = (a.latitude - b.latitude) / (a.longitude - b.longitude);
            x = (lat - (a.latitude - slope * a.longitude)) / slope;
        }
        const bool onEdge = std::min(a.longitude, b.longitude) <= x && x <= std::max(a.longitude, b.longitude);
        if (onEdge && x < lon)
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool CInstalledChartNOAARaster::NeedsFrameView() const
{
    return m_scale >= kFrameOnlyScale || m_skew != 0.0 || !pf::EqualsNoCase(m_projection, "MERCATOR");
}

void CInstalledChartNOAARaster::Uninstall(InstalledChartList& list)
{
    RemoveQuickView(list);
    list.Remove(this); // deletes this record: nothing may follow
}

std::string CInstalledChartNOAARaster::DisplayName(std::string_view number, std::string_view title)
{
    std::string name(number);
    name += " - ";
    name += title;
    name += " (NOAA Raster)";
    return name;
}
