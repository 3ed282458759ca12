#pragma once
// QuickView thumbnails: a small picture of a whole chart, rendered once by the chart's own
// frame class at a power-of-two reduction and kept as an 8-bit BMP file in the thumbnail
// directory. CThumbNail makes, writes and reads them; the QuickView window and the Open
// Chart preview (charts/ui) show the picture a CThumbNail has loaded.
//
// The file (all integers little-endian):
//   0   2     "BM"
//   2   4     file size: 1078 + rows x row bytes
//   6   2+2   0, 0
//   10  4     1078, the offset of the pixels
//   14  40    the rendering chart's bitmap header with its height made positive: size 40,
//             width = row bytes (the image width rounded up to a multiple of 4),
//             height = rows, 1 plane, 8 bits, uncompressed, image size 0, resolutions 0,
//             colours used and important = the chart's colour count
//   54  1024  256 x (blue, green, red, flags): the chart's day palette, then zeros
//   1078      rows x row bytes of palette indices, bottom row first
//
// GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Types.h"
#include "platform/gui/Palette.h"
#include "platform/gui/PaletteBitmap.h"

class CChartBase;
class CInstalledChart;

// A reduction and the thumbnail rectangle it gives (edges inclusive, as the chart image
// takes them: the rendered image has right + 1 columns and bottom + 1 rows).
struct QuickViewReduction {
    std::int32_t reduction = 1;
    pf::Rect rect;
    friend bool operator==(const QuickViewReduction&, const QuickViewReduction&) = default;
};

class CThumbNail {
public:
    static constexpr std::uint32_t kFileHeaderBytes = 14;
    static constexpr std::uint32_t kInfoHeaderBytes = 40;
    static constexpr std::uint32_t kColorTableBytes = 1024;
    static constexpr std::uint32_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kColorTableBytes; // 1078
    // Larger files are not read (no thumbnail comes near it).
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;
    static constexpr std::int32_t kMaptechTileHeight = 480;

    CThumbNail();
    ~CThumbNail();
    CThumbNail(const CThumbNail&) = delete;
    CThumbNail& operator=(const CThumbNail&) = delete;

    // The power of two nearest to the image's smaller side / 100 (ties to the smaller;
    // at most 32768, 1 below 200 pixels), and the thumbnail rectangle (0, 0, w / r, h / r).
    static QuickViewReduction ChooseReduction(const pf::Rect& imageRect);
    // The same for a chart of tile rows (Maptech), which renders each tile row to
    // ceil(tile height / r) rows: the height is the tile rows times that. Every real chart
    // has tiles of 480 lines; a smaller height from a header is taken as it is.
    static QuickViewReduction ChooseReduction(const pf::Rect& imageRect, std::int32_t tileRows,
                                              std::int32_t tileHeight = kMaptechTileHeight);

    // The QuickView file name of a chart file: its name with the last three characters
    // replaced by "BMP" (12221_1.KAP gives 12221_1.BMP; a Maptech N.HDR gives N.BMP).
    static std::string QuickViewFileName(std::string_view chartFileName);

    // The name of the chart class that renders the record's thumbnail: the NOAA Mercator
    // frame chart or the NOAA polyconic chart by the record's projection (without regard
    // to case), the Maptech Mercator frame chart (projection codes 0, 1, 3) or the Maptech
    // polyconic chart (2, 4); null for anything else (the plotting grid included).
    static const char* QuickViewChartClass(const CInstalledChart& record);

    // Makes the chart object of a class name. The default makes the four classes above;
    // tests put their own charts here.
    using ChartMaker = std::function<std::unique_ptr<CChartBase>(std::string_view className)>;
    static void SetChartMaker(ChartMaker maker); // an empty maker restores the default

    // Renders the record's whole chart (from image pixel (0, 0); a chart that opens
    // elsewhere is centred on that pixel's position, which a frame chart then clamps to
    // its corner) at its reduction (the tile-row variant for Maptech charts) and writes
    // the QuickView file
    // ThumbNailDirectory + fileName (the directory validated first, prompting; a directory
    // the user chooses then becomes the setting). The record's QuickView path is set to the
    // file, or emptied when the chart cannot be opened or rendered or the file not written;
    // the result says whether the file was written.
    bool CreateQuickView(const std::string& fileName, CInstalledChart& record);

    // Writes the chart's current image as a QuickView file, through a temporary file that
    // replaces the old one only once it is complete. False, without a message, when the
    // chart has no image or the file cannot be written (the old file is then kept).
    bool WriteQuickView(const std::string& path, const CChartBase& chart);

    // Reads a QuickView file, every header field checked against the file before any of it
    // is used. A missing file shows the "Load QuickView Error" box; a path whose directory
    // is missing (or an empty path) shows it only with `report`; a damaged file shows
    // "Corrupt QuickView File" only with `report`; other failures show nothing. On false
    // the picture loaded before stays.
    bool LoadQuickView(const std::string& path, bool report);

    // Narrows the image rectangle to the columns a chart of this image size renders into
    // its QuickView: the file's width counts the padding of its rows to a multiple of 4
    // bytes, which is no part of the picture. A file whose width no such rendering gives
    // (made from another raster) keeps its whole width; the bitmap stays as loaded.
    void FitToChart(pf::Size chartImageSize);

    // The picture loaded: rows top-down, width = the file's row bytes.
    const pf::PaletteBitmap& Bitmap() const { return m_bitmap; }
    bool HasPicture() const { return !m_bitmap.IsNull(); }
    // (0, 0, width, height): the file's width, or the picture's once fitted to its chart.
    const pf::Rect& ImageRect() const { return m_imageRect; }
    std::int32_t ColorCount() const { return m_colorCount; }
    std::uint32_t FileSize() const { return m_fileSize; }
    const std::string& Path() const { return m_path; }
    std::int32_t Reduction() const { return m_reduction; }
    const pf::Palette& DayPalette() const { return m_bitmap.DayPalette(); }
    const pf::Palette& NightPalette() const { return m_bitmap.NightPalette(); }
    // Day or night colours (the pixels stay).
    void UseNightPalette(bool night) { m_bitmap.UseNight(night); }
    bool IsNightPalette() const { return m_bitmap.IsNight(); }

private:
    std::uint32_t m_fileSize = 0;
    pf::Rect m_imageRect;
    std::int32_t m_reduction = 1;
    std::string m_path;
    std::int32_t m_colorCount = 0;
    pf::PaletteBitmap m_bitmap;
};
