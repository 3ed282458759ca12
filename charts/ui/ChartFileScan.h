#pragma once
// What the Chart Installer lists of a source directory: the chart files of one type
// (KAP, EAP or HDR) in name order, each described from its own bytes (a NOAA file's
// "BSB/NA=" name, a Maptech header's title) with the bytes an install copies. Plain file
// code without widgets; the dialog shows the results.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One item of the installer's list.
struct ChartFileItem {
    std::string fileName;     // as it stands in the directory (the install takes it so)
    std::string text;         // "<name> : BSB : <description>" or "<name> : Maptech : <title>"
    std::uint64_t size = 0;   // bytes: the file, and for a Maptech header its tiles too
};

// The names in `directory` whose extension equals `type` without regard to case, except
// directories (a dangling link is listed: it fails when described), in the order of the
// names compared without regard to case (then as they stand). None when the directory
// cannot be listed.
std::vector<std::string> ListChartFiles(const std::filesystem::path& directory, const std::string& type);

// The description of one file of `type`; nothing after the error report of a file that
// cannot be opened.
std::optional<ChartFileItem> DescribeChartFile(const std::filesystem::path& directory, const std::string& fileName,
                                               const std::string& type);

// The description of a NOAA file: the text after the first "BSB/NA=" found in one of its
// first ten blocks of 500 bytes, up to a comma or the block's end; "No description found"
// otherwise. Only the bytes a read returned are searched.
std::string NOAADescription(int fd);

// The bytes of the Maptech chart whose header is `headerPath`: the header and every file
// of its tile folder (beside the header's folder, any case) whose name begins with the
// chart's name and a dot, any case.
std::uint64_t MaptechChartSize(const std::filesystem::path& headerPath);
