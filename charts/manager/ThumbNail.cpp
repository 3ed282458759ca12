/*
 * Makes, writes and reads QuickViews, the reduced 8-bit bitmap files that stand for installed
 * charts. CreateQuickView picks a chart class from the record, opens the chart, draws it at a
 * power-of-two reduction and passes it to WriteQuickView. LoadQuickView reads such a file back,
 * and CheckHeader refuses it unless its header and length agree, so the writer and the checker
 * have to keep to one layout. FitToChart works on what LoadQuickView left in the members and must
 * come after it.
 */
#include "charts/manager/ThumbNail.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "charts/core/ChartBase.h"
#include "charts/core/ChartImage.h"
#include "charts/manager/InstalledChart.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/maptech/MaptechMercatorRasterChartBase.h"
#include "charts/maptech/MaptechMercatorRasterFrameChart.h"
#include "charts/maptech/MaptechPolyconicChart.h"
#include "charts/noaa/NOAAMercatorRasterFrameChart.h"
#include "charts/noaa/NOAAPolyconicRasterChart.h"
#include "model/core/AppSettings.h"
#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"

namespace {

// Stops the doubling in ChooseReduction at 16384; rounding up from there makes 32768 the largest
// reduction.
constexpr std::int32_t kLargestPowerBelowCap = 16384;

// One maker is shared by all thumbnails. Being a local static, it is built at the first call,
// whatever the start-up order of other globals.
CThumbNail::ChartMaker& Maker()
{
    static CThumbNail::ChartMaker maker;
    return maker;
}

// Knows the same names that QuickViewChartClass returns; a class added there must be added here
// too. Null for an unknown name makes CreateQuickView fail.
std::unique_ptr<CChartBase> MakeChart(std::string_view className)
{
    if (className == "CNOAAMercatorRasterFrameChart")
        return std::make_unique<CNOAAMercatorRasterFrameChart>();
    if (className == "CNOAAPolyconicRasterChart")
        return std::make_unique<CNOAAPolyconicRasterChart>();
    if (className == "CMaptechMercatorRasterFrameChart")
        return std::make_unique<CMaptechMercatorRasterFrameChart>();
    if (className == "CMaptechPolyconicChart")
        return std::make_unique<CMaptechPolyconicChart>();
    return nullptr;
}

// Writes the lowest byte first on any host: 1078 (0x436) becomes 36 04 00 00.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot run
    // into the sign bit of an int.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The header fields of a QuickView file, read from its first 1078 bytes.
struct QuickViewHeader {
    std::uint32_t fileSize = 0;
    std::int32_t width = 0;  // row bytes
    std::int32_t height = 0; // rows
    std::int32_t colorCount = 0;
};

// The header if every field fits the layout and the file's length, else nothing.
std::optional<QuickViewHeader> CheckHeader(const std::vector<std::uint8_t>& file)
{
    // Must come before any field is read: every fixed offset below, and the whole 256-entry colour
    // table, lies within this length.
    if (file.size() < CThumbNail::kPixelOffset)
        return std::nullopt;
    const std::uint8_t* b = file.data();
    const std::uint8_t* info = b + CThumbNail::kFileHeaderBytes;
    QuickViewHeader h;
    h.fileSize = Get32(b + 2);
    // A stored value above 0x7FFFFFFF turns negative here and is refused by the tests for zero or
    // less below.
    h.width = std::int32_t(Get32(info + 4));
    h.height = std::int32_t(Get32(info + 8));
    const std::uint32_t sizeImage = Get32(info + 20);
    const std::uint32_t used = Get32(info + 32);
    const std::uint32_t important = Get32(info + 36);
    if (b[0] != 'B' || b[1] != 'M' || h.fileSize != file.size() || Get16(b + 6) != 0 || Get16(b + 8) != 0 ||
        Get32(b + 10) != CThumbNail::kPixelOffset)
        return std::nullopt;
    // The width has to be a multiple of 4 because it is used as the row length in bytes, with no
    // padding worked out separately.
    if (Get32(info) != CThumbNail::kInfoHeaderBytes || h.width <= 0 || h.width % 4 != 0 || h.height <= 0 ||
        Get16(info + 12) != 1 || Get16(info + 14) != 8 || Get32(info + 16) != 0 || used > 256 || important > 256)
        return std::nullopt;
    // Taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32. The exact match with the file
    // size is what keeps the row copies in LoadQuickView inside the buffer.
    const std::uint64_t pixels = std::uint64_t(h.width) * std::uint64_t(h.height);
    if (CThumbNail::kPixelOffset + pixels != h.fileSize || (sizeImage != 0 && sizeImage != pixels))
        return std::nullopt;
    h.colorCount = used == 0 ? 256 : std::int32_t(used); // 0: every entry of an 8-bit table
    return h;
}

[[noreturn]] void OutOfMemory()
{
    ReportError(SYSERR_OUT_OF_MEMORY, ERROR_KIND_FATAL, "");
    std::abort(); // only where a test replaced the fatal exit
}

// Why a file could not be opened, as the messages tell them apart: not there (in a
// directory that is), a path that leads nowhere, or anything else.
enum class OpenFailure { NotFound, BadPath, Other };

// A missing file counts as NotFound only if its directory exists: for "views/a.BMP" without a
// "views" directory the answer is BadPath. LoadQuickView shows its messages by this difference.
OpenFailure ClassifyOpenFailure(const std::string& path, const pf::FileError& e)
{
    if (path.empty() || e.cause() == pf::FileError::Cause::BadPath)
        return OpenFailure::BadPath;
    if (e.cause() != pf::FileError::Cause::NotFound)
        return OpenFailure::Other;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent part, so the current directory is tested.
    if (parent.empty())
        parent = ".";
    // With an error code the test does not throw; a directory that cannot be examined counts as
    // BadPath.
    std::error_code ec;
    return std::filesystem::is_directory(parent, ec) ? OpenFailure::NotFound : OpenFailure::BadPath;
}

} // namespace

CThumbNail::CThumbNail() = default;
CThumbNail::~CThumbNail() = default;

// Aims at about 100 pixels on the shorter side, with the power of two nearest to that side divided
// by 100. For 5000 by 7000, a is 50 and c is 32; 50 - 32 = 18 is more than 64 - 50 = 14, so the
// reduction is 64 and the rectangle 78 by 109. A shorter side under 100 keeps reduction 1, and
// negative sizes count as 0.
QuickViewReduction CThumbNail::ChooseReduction(const pf::Rect& imageRect)
{
    const std::int32_t w = std::max(0, imageRect.Width());
    const std::int32_t h = std::max(0, imageRect.Height());
    const std::int32_t a = std::min(w, h) / 100;
    std::int32_t reduction = 1;
    if (a > 0) {
        std::int32_t c = 1;
        // Leaves c as the largest power of two not above a, within the cap.
        while (c < kLargestPowerBelowCap && c * 2 <= a)
            c *= 2;
        // A tie goes to the smaller reduction: 48 lies midway between 32 and 64 and gives 32.
        reduction = a - c <= 2 * c - a ? c : 2 * c;
    }
    return {reduction, {0, 0, w / reduction, h / reduction}};
}

// Tiled charts reduce each tile by itself and round its rows up, so the height comes from the tile
// rows and not from the image height. With 100 lines a tile and reduction 8, a tile gives 13 rows
// and ten tile rows give 130, where 1000 / 8 would give 125.
QuickViewReduction CThumbNail::ChooseReduction(const pf::Rect& imageRect, std::int32_t tileRows,
                                               std::int32_t tileHeight)
{
    QuickViewReduction r = ChooseReduction(imageRect);
    // A tile height of zero or less, or one above the standard height, is replaced by the standard
    // height.
    const std::int32_t lines = tileHeight > 0 && tileHeight < kMaptechTileHeight ? tileHeight : kMaptechTileHeight;
    const std::int32_t rowsPerTile = (lines + r.reduction - 1) / r.reduction;
    r.rect.bottom = std::max(0, tileRows) * rowsPerTile;
    return r;
}

// Replaces the last three characters by count, without looking for the dot, so "12345.KAP" becomes
// "12345.BMP". A name of three characters or fewer becomes just "BMP".
std::string CThumbNail::QuickViewFileName(std::string_view chartFileName)
{
    const std::size_t keep = chartFileName.size() >= 3 ? chartFileName.size() - 3 : 0;
    return std::string(chartFileName.substr(0, keep)) + "BMP";
}

// Chooses by the record's own type first, then by its projection. Null means that no QuickView can
// be drawn for this record.
const char* CThumbNail::QuickViewChartClass(const CInstalledChart& record)
{
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(&record)) {
        if (pf::EqualsNoCase(noaa->m_projection, "MERCATOR"))
            return "CNOAAMercatorRasterFrameChart";
        if (pf::EqualsNoCase(noaa->m_projection, "POLYCONIC"))
            return "CNOAAPolyconicRasterChart";
        return nullptr;
    }
    if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(&record)) {
        // The same split of codes as in CInstalledChartMaptech::NeedsFrameView, except that
        // unknown codes get no class here; keep the two in step.
        switch (maptech->m_projectionCode) {
        case 0:
        case 1:
        case 3: return "CMaptechMercatorRasterFrameChart";
        case 2:
        case 4: return "CMaptechPolyconicChart";
        default: return nullptr;
        }
    }
    return nullptr;
}

// Replaces the factory for all thumbnails; an empty maker brings MakeChart back.
void CThumbNail::SetChartMaker(ChartMaker maker) { Maker() = std::move(maker); }

// On success the record holds the path of the written file; each failure return clears that path
// again.
bool CThumbNail::CreateQuickView(const std::string& fileName, CInstalledChart& record)
{
    std::string directory = g_pSettings ? g_pSettings->Value(AppSetting::ThumbNailDirectory)
                                        : CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory);
    // Kept to tell, after ValidateDirectory, whether the directory was changed and has to be
    // saved.
    const std::string asSet = directory;
    // The default lies in this program's own data directory, which nothing else makes on
    // a fresh system: the first QuickView makes it instead of asking for another.
    if (directory == CAppSettings::DefaultValue(AppSetting::ThumbNailDirectory)) {
        // A failure to create is not reported here; ValidateDirectory runs next on the same
        // directory.
        std::error_code ec;
        std::filesystem::create_directories(directory, ec);
    }
    ValidateDirectory(directory, 1);
    if (g_pSettings && directory != asSet)
        g_pSettings->SetValue(AppSetting::ThumbNailDirectory, directory); // asked once, not once a chart
    // Joined without a separator, so the directory must already end with one.
    const std::string path = directory + fileName;
    record.m_quickViewPath = path;

    // Failure returns from here on go through this, so the record does not name a QuickView that
    // was not made.
    auto fail = [&record] {
        record.m_quickViewPath.clear();
        return false;
    };
    const char* className = QuickViewChartClass(record);
    if (!className)
        return fail();
    std::unique_ptr<CChartBase> chart = Maker() ? Maker()(className) : MakeChart(className);
    if (!chart || !chart->Open(&record))
        return fail();

    const pf::Size size = chart->GetImageSize();
    const pf::Rect imageRect{0, 0, size.cx, size.cy};
    // Stays null for charts that are not Maptech ones, which then take the plain reduction from
    // the image size.
    const maptech::MaptechHeader* tiled = nullptr;
    if (const auto* m = dynamic_cast<const CMaptechMercatorRasterChartBase*>(chart.get()))
        tiled = &m->Header();
    else if (const auto* p = dynamic_cast<const CMaptechPolyconicChart*>(chart.get()))
        tiled = &p->Header();
    const QuickViewReduction r =
        tiled ? ChooseReduction(imageRect, tiled->TileRows(), tiled->tileHeight) : ChooseReduction(imageRect);
    m_reduction = r.reduction;

    // The thumbnail shows the raster from its corner. A chart that opens elsewhere (a
    // Maptech chart opens at its neatline) is centred on the corner's position, which a
    // frame chart keeps its origin at.
    // In 64 bits: an origin at the edge of the pixel range has no negation in 32.
    const pf::Point origin = chart->OriginPixel();
    // At least 1, because cornerPixel divides by it.
    const std::int64_t zoom = std::max(1, chart->Zoom());
    auto cornerPixel = [zoom](std::int32_t o) {
        return std::int32_t(std::clamp<std::int64_t>(-std::int64_t(o) / zoom, INT32_MIN, INT32_MAX));
    };
    // Has to be worked out before SetScaleZoom, as the origin and zoom used here belong to the
    // view the chart opened with.
    const LatLon corner = chart->PointToLatLon({cornerPixel(origin.x), cornerPixel(origin.y)});
    chart->SetScaleZoom(0, r.reduction);
    if (origin != pf::Point{0, 0})
        chart->CenterOn(corner, r.rect);
    // If centring did not bring the raster's corner back to the origin, the picture would be
    // shifted, so none is written.
    if (chart->OriginPixel() != pf::Point{0, 0})
        return fail();
    if (!chart->UpdateImage(r.rect, true))
        return fail();
    if (!WriteQuickView(path, *chart))
        return fail();
    return true;
}

bool CThumbNail::WriteQuickView(const std::string& path, const CChartBase& chart)
{
    const ChartImage& image = chart.Image();
    const ChartBitmapInfo& chartInfo = chart.BitmapInfo();
    if (image.IsNull() || path.empty())
        return false;
    const std::int32_t rows = image.Rows();
    const std::int32_t columns = image.Columns();
    const std::int32_t rowBytes = ChartImage::StrideOf(columns);
    // At least 1, since CheckHeader reads a stored count of 0 as 256; at most 256, the room in the
    // colour table.
    const std::int32_t colorCount = std::clamp(chart.ColorCount(), 1, 256);
    const std::uint64_t pixelBytes = std::uint64_t(rowBytes) * std::uint64_t(rows);
    // The file's size field has 32 bits, so a larger image is refused before anything is
    // allocated.
    if (kPixelOffset + pixelBytes > 0xFFFFFFFFu)
        return false;
    const std::uint32_t fileSize = std::uint32_t(kPixelOffset + pixelBytes);

    std::vector<std::uint8_t> bytes;
    try {
        // Filled with zeros, so the reserved fields and unused colour entries need no writing of
        // their own.
        bytes.assign(fileSize, 0);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    std::uint8_t* b = bytes.data();
    b[0] = 'B';
    b[1] = 'M';
    Put32(b + 2, fileSize);
    Put32(b + 10, kPixelOffset);

    // The chart's own header, rows counted upwards (positive height).
    ChartBitmapInfo info = chartInfo;
    // The padded row length is stored as the width, which is what CheckHeader expects; FitToChart
    // later takes the padding off the image rectangle.
    info.width = rowBytes;
    info.height = rows;
    info.clrUsed = info.clrImportant = std::uint32_t(colorCount);
    const auto header = info.HeaderBytes();
    std::memcpy(b + kFileHeaderBytes, header.data(), header.size());

    // The file holds the day colours whatever is on screen; LoadQuickView applies the night
    // setting.
    const pf::Palette& day = image.DayPalette();
    std::uint8_t* table = b + kFileHeaderBytes + kInfoHeaderBytes;
    for (std::int32_t i = 0; i < colorCount && i < day.Count(); ++i) {
        const pf::PaletteEntry& e = day.Entry(i);
        table[4 * i] = e.blue;
        table[4 * i + 1] = e.green;
        table[4 * i + 2] = e.red;
        table[4 * i + 3] = e.flags;
    }

    // Bottom row first; the padding after the image's columns stays zero.
    std::uint8_t* pixels = b + kPixelOffset;
    for (std::int32_t r = 0; r < rows; ++r)
        std::memcpy(pixels + std::size_t(r) * std::size_t(rowBytes), image.Row(rows - 1 - r), std::size_t(columns));

    // A fault in opening, writing or committing becomes a plain false, which CreateQuickView turns
    // into a cleared path.
    try {
        pf::AtomicFile out(path);
        out.GetFile().Write(bytes);
        // A QuickView can always be made again (and a damaged one is refused when it is
        // loaded); syncing each of them costs a library's first start most of its time.
        out.Commit(pf::AtomicFile::Durability::Unsynced);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Cuts the padding columns from the image rectangle. For a 5000 by 7000 chart the reduction is 64
// and the right edge 78, so 79 columns; if the loaded width is 80, the stride of 79, the rectangle
// shrinks to 79.
void CThumbNail::FitToChart(pf::Size chartImageSize)
{
    if (m_bitmap.IsNull() || chartImageSize.cx <= 0 || chartImageSize.cy <= 0)
        return;
    // Every kind of chart takes its thumbnail's width by the same rule; the rendered
    // image has the rectangle's right edge as its last column.
    const QuickViewReduction r = ChooseReduction({0, 0, chartImageSize.cx, chartImageSize.cy});
    const std::int64_t columns = std::int64_t(r.rect.right) + 1;
    // Only a difference that is pure padding is cut: a QuickView whose width does not fit this
    // chart keeps its rectangle, and a second call changes nothing.
    if (columns < m_imageRect.Width() && ChartImage::StrideOf(std::int32_t(columns)) == m_imageRect.Width())
        m_imageRect.right = m_imageRect.left + std::int32_t(columns);
}

// A file missing from an existing directory is always reported; a bad path or a corrupt file only
// when report is set; other open failures are silent. On failure the bitmap, sizes and colour
// count of an earlier load stay, but m_path already names the new file.
bool CThumbNail::LoadQuickView(const std::string& path, bool report)
{
    m_path = path;
    auto notFound = [&path] {
        FormattedMessageBox("Load QuickView Error", MB_OK,
                            "Could not find the QuickView.\nMake sure that the following path is valid:\n\t%s.",
                            path.c_str());
    };
    auto corrupt = [&] {
        if (report)
            FormattedMessageBox("Corrupt QuickView File", MB_OK | MB_ICONERROR,
                                "The file %s is corrupt. You will need to delete this file or recreate the file by "
                                "reinstalling the chart.",
                                path.c_str());
        return false;
    };

    std::vector<std::uint8_t> file;
    try {
        if (path.empty())
            throw pf::FileError(pf::FileError::Cause::BadPath, ENOENT, pf::FileOperation::Open, path);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            return false; // opens on Linux, but is no file: an open failure of no kind of its own
        pf::File in = pf::File::Open(path, pf::File::Mode::Read);
        // Checked against the limit before the buffer is sized, so a huge file costs no memory.
        const std::uint64_t length = in.Length();
        if (length > kMaxFileBytes)
            return corrupt();
        try {
            file.resize(std::size_t(length));
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
        if (in.Read(file) != file.size())
            return corrupt(); // the file shrank while it was read
    } catch (const pf::FileError& e) {
        // The file did open, so a fault after that is treated as damage to its contents.
        if (e.operation() != pf::FileOperation::Open)
            return corrupt();
        switch (ClassifyOpenFailure(path, e)) {
        case OpenFailure::NotFound: notFound(); break;
        case OpenFailure::BadPath:
            if (report)
                notFound();
            break;
        case OpenFailure::Other: break;
        }
        return false;
    }

    const std::optional<QuickViewHeader> header = CheckHeader(file);
    if (!header)
        return corrupt();

    std::vector<pf::PaletteEntry> entries(std::size_t(header->colorCount));
    const std::uint8_t* table = file.data() + kFileHeaderBytes + kInfoHeaderBytes;
    // The table stores blue, green, red; the fourth byte is dropped and the flags set to 0.
    // CheckHeader has made sure that up to 256 entries are there.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    pf::PaletteBitmap bitmap(header->width, header->height, pf::Palette(std::move(entries)));
    if (bitmap.IsNull())
        OutOfMemory();
    const std::uint8_t* pixels = file.data() + kPixelOffset;
    // The file's first row is the bottom of the picture, so it goes to the bitmap's last row.
    for (std::int32_t r = 0; r < header->height; ++r)
        std::memcpy(bitmap.Row(header->height - 1 - r), pixels + std::size_t(r) * std::size_t(header->width),
                    std::size_t(header->width));
    bitmap.UseNight(g_bNightColors == 1);

    // The members change only now, after the last step that can refuse the file, so they all
    // describe the same picture.
    m_bitmap = std::move(bitmap);
    m_fileSize = header->fileSize;
    m_imageRect = {0, 0, header->width, header->height};
    m_colorCount = header->colorCount;
    return true;
}
