#pragma once
// Where the files of a Maptech chart lie, on its medium and once installed, and which
// files an install copies and a removal deletes. Plain path logic; the copying and
// deleting, with their messages, are the chart classes'.
//
// A chart named N (its header file's name without the extension) is a header and a
// folder of tiles beside the header's folder:
//     <root>/CHARTHDR/N.HDR    and    <root>/N/N.A01, N.A02, ..., N.B01, ...
// On the medium <root> is the medium's root; installed copies go to
// <chart directory>/maptech/charthdr/N.HDR and <chart directory>/maptech/N/. Media
// mounted on Linux often show these names in lower case, so names on a medium are looked
// up without regard to case; installed names are the ones written here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace maptech {

struct MaptechPaths {
    std::filesystem::path root;           // the folder that holds the header's folder
    std::string name;                     // N
    std::filesystem::path tileDirectory;  // <root>/N
    std::string tilePrefix;               // "<root>/N/N.": a tile's path is this and its suffix
};

// The paths of a chart from its header's path, whatever the header folder is called.
MaptechPaths PathsOfHeader(const std::filesystem::path& headerPath);

// The path of the tile at a column and row (from 1), as named: the prefix and "A01".
std::filesystem::path TilePath(const MaptechPaths& paths, std::int32_t column, std::int32_t row);

// The tile's file as found on disk: its name as named, else the one entry of its folder
// whose name equals it without regard to case (the folder found the same way). Nothing
// when there is none.
std::optional<std::filesystem::path> FindTile(const MaptechPaths& paths, std::int32_t column, std::int32_t row);

struct CopyStep {
    std::filesystem::path source;  // as named; look it up with FindOnMedium
    std::filesystem::path target;
};

struct InstallPlan {
    std::filesystem::path headerPath;       // the header the installed record names
    bool copies = false;                    // false: used in place, or already where installs go
    std::filesystem::path headerDirectory;  // made before the header is copied
    std::filesystem::path tileDirectory;    // made after it
    CopyStep header;
    std::vector<CopyStep> tiles;            // column by column ('A' first), rows 1 up in each
};

// What installing the header `fileName` of `sourceDirectory` (the medium's header folder)
// under `chartDirectory` does, for a chart of `columns` x `rows` tiles. Used in place,
// the header stays where it is. Otherwise the header is copied into
// <chart directory>/maptech/charthdr/ and the tiles from <medium root>/N/ into
// <chart directory>/maptech/N/, unless the source folder already is that header folder
// (the same folder, under any spelling of its path).
InstallPlan PlanInstall(const std::filesystem::path& sourceDirectory, const std::filesystem::path& chartDirectory,
                        const std::string& fileName, bool inPlace, std::int32_t columns, std::int32_t rows);

// A file named on a medium, as found: the exact path, else one equal to it component by
// component without regard to case. Nothing when there is none.
std::optional<std::filesystem::path> FindOnMedium(const std::filesystem::path& path);

struct RemovalPlan {
    std::vector<std::filesystem::path> tiles;  // column by column, rows 1 up
    std::filesystem::path tileDirectory;       // removed when empty, never with what it holds
    std::filesystem::path header;
};
RemovalPlan PlanRemoval(const std::filesystem::path& headerPath, std::int32_t columns, std::int32_t rows);

// Whether the header path's file name equals `fileName` without regard to case: the test
// for "this record is that chart" (the whole name, never a tail of it).
bool SameHeaderName(const std::filesystem::path& headerPath, const std::string& fileName);

} // namespace maptech
