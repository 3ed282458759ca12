/*
 * Turns a chart file into a checked BsbChartInfo or the reason it was refused. One BsbFile is
 * opened, then its header bytes are read and parsed, and only then its row index. A Mercator chart
 * must also yield a calibration whose corners pass the raster check.
 */
#include "charts/bsb/BsbReader.h"

#include "charts/bsb/BsbText.h"

namespace bsb {

std::string ChartNumber(const std::filesystem::path& path)
{
    std::string name = path.filename().string();
    // The size test keeps the unsigned subtraction from wrapping: "a.KAP" gives "a", while "KAP"
    // gives an empty string.
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

BsbReadResult ReadBsbChart(const std::filesystem::path& path) { return ReadBsbChart(path, path.filename().string()); }

BsbReadResult ReadBsbChart(const std::filesystem::path& path, const std::string& fileName)
{
    BsbReadResult result;
    const std::string number = ChartNumber(fileName);
    BsbFile file;
    // Only BadLayout gets a message; other failures leave the caller the status and errno.
    // Warnings already gathered are returned too.
    auto fail = [&](BsbFile::Status s) {
        result.status = s;
        result.errnoValue = file.Errno();
        if (s == BsbFile::Status::BadLayout)
            result.error = ChartDataError(number);
        return result;
    };
    if (BsbFile::Status s = file.Open(path, IsEapPath(fileName)); s != BsbFile::Status::Ok)
        return fail(s);
    std::string bytes;
    if (BsbFile::Status s = file.ReadHeaderBytes(bytes); s != BsbFile::Status::Ok)
        return fail(s);
    BsbHeaderResult parsed = ParseBsbHeader(HeaderTextFromBytes(bytes), number, fileName);
    // Moved before the header test, so a refused header still delivers its warnings.
    result.warnings = std::move(parsed.warnings);
    if (!parsed.header) {
        result.error = std::move(parsed.error);
        return result;
    }
    BsbChartInfo info;
    info.header = std::move(*parsed.header);
    // Needs the parsed raster height, so it cannot run earlier.
    if (BsbFile::Status s = file.ReadRowIndex(info.header.rasterHeight); s != BsbFile::Status::Ok)
        return fail(s);
    info.rowOffsets.assign(file.RowOffsets().begin(), file.RowOffsets().end());
    if (info.header.IsMercator()) {
        info.calibration = FitCalibration(info.header.refPixels, info.header.refPositions, info.header.scale,
                                          info.header.skewDeg);
        if (!info.calibration) {
            result.error = ChartDataError(number);
            return result;
        }
        info.corners = ComputeCorners(*info.calibration, info.header);
        if (!CornersOnRaster(info.corners, info.header.rasterWidth, info.header.rasterHeight)) {
            result.error = ChartDataError(number);
            return result;
        }
    }
    // Set last, so every refusal above leaves info empty.
    result.info = std::move(info);
    return result;
}

} // namespace bsb
