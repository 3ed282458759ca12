/*
 * Builds installed-chart records with fixed, recognisable values and turns a record list into its
 * stored bytes and back, so that tests can compare lists, byte layouts and sizes. Store and Load
 * both run the list's own Serialize; the kind of archive handed to it decides the direction. The
 * Append overloads put expected bytes together by hand, and NoaaFieldBytes predicts how long a
 * stored NOAA record must be. Longitudes in the records count positive to the west.
 */
#pragma once
// Records with every field set, and the database bytes of a record list, for the
// installed-chart tests.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/manager/InstalledChartList.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"

namespace chart_records_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Store(const InstalledChartList& list)
{
    Bytes bytes;
    pf::Archive ar(&bytes);
    const_cast<InstalledChartList&>(list).Serialize(ar); // storing does not change the list
    ar.Close();
    return bytes;
}

// The archive is built on a view of the bytes, so they must stay alive and unchanged until
// Serialize returns.
inline void Load(InstalledChartList& list, const Bytes& bytes)
{
    pf::Archive ar{std::span<const std::uint8_t>(bytes)};
    list.Serialize(ar);
}

// A value keeps just its low eight bits: 300 is appended as 44 and -1 as 255.
inline void Append(Bytes& out, std::initializer_list<int> values)
{
    for (int v : values)
        out.push_back(std::uint8_t(v));
}

// Adds the characters alone; a length prefix or terminator has to be appended separately.
inline void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The number goes into the name and both paths, so two calls with the same number give records
// that are equal in every field set here.
inline std::unique_ptr<CInstalledChartNOAARaster> NoaaRecord(const std::string& number)
{
    auto r = std::make_unique<CInstalledChartNOAARaster>();
    r->m_number = number;
    r->m_title = "SOUTHWEST PASS";
    r->m_name = CInstalledChartNOAARaster::DisplayName(r->m_number, r->m_title);
    r->m_chartPath = "/charts/noaarast/" + number + ".KAP";
    r->m_quickViewPath = "/thumbs/" + number + ".BMP";
    r->m_inPlace = 1;
    r->m_sourceEdition = "SE 9";
    r->m_rasterEdition = "RE 3";
    r->m_editionDate = "06/01/2002";
    r->m_depthUnits = "FEET";
    r->m_projection = "MERCATOR";
    r->m_soundingDatum = "MEAN LOWER LOW WATER";
    r->m_geodeticDatum = "NAD83";
    r->m_pixelSizeY = 2.5;
    r->m_pixelSizeX = -3.25;
    r->m_rasterHeight = 2344;
    r->m_rasterWidth = 1493;
    // Pixel corners are the last valid indices: 1493 columns end at 1492 and 2344 rows at 2343.
    r->m_calNW = {{28.9335583333, 89.461025}, {0, 0}};
    r->m_calNE = {{28.9335583333, 89.3507}, {1492, 0}};
    r->m_calSE = {{28.8739472222, 89.3507}, {1492, 2343}};
    r->m_calSW = {{28.8739472222, 89.461025}, {0, 2343}};
    r->m_cornerNW = r->m_calNW.position;
    r->m_cornerNE = r->m_calNE.position;
    r->m_cornerSE = r->m_calSE.position;
    r->m_cornerSW = r->m_calSW.position;
    r->m_projParam = 0.0;
    // Position i belongs to pixel i, so the two lists must keep the same length.
    r->m_refPositions = {{28.93, 89.46}, {28.87, 89.35}, {28.9, 89.4}};
    r->m_refPixels = {{10, 20}, {1480, 2300}, {700, -5}};
    r->m_plyPositions = {{28.9335583333, 89.461025}, {28.9335583333, 89.4081916667}, {28.8739472222, 89.4081916667},
                         {28.8739472222, 89.461025}};
    r->m_version = "2.0";
    r->m_ost = 1;
    r->m_ifm = 4;
    r->m_palette = pf::Palette({{255, 255, 255, 0}, {0, 0, 0, 0}, {201, 236, 255, 7}, {173, 0, 49, 0}});
    r->m_blackIndex = 1;
    r->m_calibration = {1.5, -2.5, 0.125, 2548.0};
    r->m_skew = 0.0;
    r->m_scale = 40000;
    r->m_colorShift = 3;
    r->m_runMask = 7;
    return r;
}

inline std::unique_ptr<CInstalledChartMaptech> MaptechRecord()
{
    auto r = std::make_unique<CInstalledChartMaptech>();
    r->m_name = CInstalledChartMaptech::DisplayName("13205", "BLOCK ISLAND SOUND");
    r->m_cornerNW = {41.5, 72.0};
    r->m_cornerNE = {41.5, 71.0};
    r->m_cornerSE = {41.0, 71.0};
    r->m_cornerSW = {41.0, 72.0};
    r->m_headerPath = "/charts/maptech/13205/CHARTHDR/13205.HDR";
    r->m_inPlace = 0;
    r->m_projectionCode = 3;
    r->m_scale = 80000;
    r->m_quickViewPath = "/thumbs/13205.BMP";
    r->m_depthUnits = "FATHOMS";
    r->m_projection = "MERCATOR";
    r->m_datum = "North American 1983";
    return r;
}

// The stored size of a NOAA record's fields: 270 fixed bytes, four per colour, 24 per REF
// point, 16 per PLY point, and thirteen strings (here all shorter than 255 bytes).
inline std::size_t NoaaFieldBytes(const CInstalledChartNOAARaster& r)
{
    // For a NoaaRecord the part before the strings is 270 + 16 + 72 + 64 = 422 bytes, from four
    // colours, three REF points and four PLY points.
    std::size_t n = 270 + 4 * std::size_t(r.ColorCount()) + 24 * std::size_t(r.RefCount()) +
                    16 * std::size_t(r.PlyCount());
    for (const std::string* s : {&r.m_name, &r.m_chartPath, &r.m_title, &r.m_number, &r.m_sourceEdition,
                                 &r.m_rasterEdition, &r.m_editionDate, &r.m_depthUnits, &r.m_projection,
                                 &r.m_soundingDatum, &r.m_geodeticDatum, &r.m_version, &r.m_quickViewPath})
        n += 1 + s->size();
    return n;
}

// Shows the exact bits, so values that compare equal can still be told apart: 0.0 gives sixteen
// zeros, -0.0 gives 8000000000000000.
inline std::string Hex64(double v) { return pf::Format("%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v))); }


} // namespace chart_records_test
