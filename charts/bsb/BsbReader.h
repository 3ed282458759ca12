#pragma once
// Reading a BSB/KAP chart file as installation does: the layout, the header, the row index
// and (for a Mercator chart) the calibration and corners, every one checked. The result
// says what to tell the user when the file is refused; nothing is shown from here.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "charts/bsb/BsbCalibration.h"
#include "charts/bsb/BsbFile.h"
#include "charts/bsb/BsbHeader.h"

namespace bsb {

struct BsbChartInfo {
    BsbHeader header;
    std::vector<std::uint32_t> rowOffsets;          // the checked row index
    std::optional<MercatorCalibration> calibration;  // Mercator charts only
    Corners corners{};                               // Mercator charts only
};

struct BsbReadResult {
    std::optional<BsbChartInfo> info;     // absent when the file is refused
    std::vector<BsbMessage> warnings;     // to show even when the file is read
    std::optional<BsbMessage> error;      // why it was refused (absent for open/read failures)
    BsbFile::Status status = BsbFile::Status::Ok;  // OpenFailed/ReadFailed: see `errnoValue`
    int errnoValue = 0;
};

// The chart number of a file: its name without the last four characters ("11361_2.KAP"
// gives "11361_2").
std::string ChartNumber(const std::filesystem::path& path);

// Reads the chart file at `path`. Its messages name the chart by `fileName` (its number is
// the name without its last four characters): the name the file goes by, which for a copy
// still under a temporary name is the name it will have.
BsbReadResult ReadBsbChart(const std::filesystem::path& path, const std::string& fileName);
// The same, the chart named by its own file name.
BsbReadResult ReadBsbChart(const std::filesystem::path& path);

} // namespace bsb
