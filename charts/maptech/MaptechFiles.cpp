/*
 * Works out where a Maptech chart's header and tiles lie, and lists the steps of an install or a
 * removal; it looks at the disk but changes nothing there. PlanInstall lays files out in the shape
 * PathsOfHeader expects, with the header folder and the tile folder side by side, so PlanRemoval
 * can find every tile from the header path and the tile counts.
 */
#include "charts/maptech/MaptechFiles.h"

#include "charts/maptech/MaptechTiles.h"
#include "platform/core/FileSystem.h"

#include <system_error>

namespace maptech {

namespace {

namespace fs = std::filesystem;

// "a/b/" and "a/b" name the same folder; parent_path() only agrees for the second.
fs::path Folder(const fs::path& p)
{
    fs::path out = p;
    // The root "/" has no file name either and is its own parent; the relative path test ends the
    // loop there.
    while (out.has_relative_path() && !out.has_filename())
        out = out.parent_path();
    return out;
}

// The name without its extension ("18441.HDR" gives "18441").
std::string StemOf(const std::string& fileName)
{
    return fs::path(fileName).stem().string();
}

} // namespace

// For /c/maptech/charthdr/18441.HDR the root is /c/maptech, the tile folder /c/maptech/18441 and
// the prefix /c/maptech/18441/18441. with its dot. The name of the header's folder is not checked.
MaptechPaths PathsOfHeader(const fs::path& headerPath)
{
    MaptechPaths p;
    p.name = headerPath.stem().string();
    p.root = headerPath.parent_path().parent_path();
    p.tileDirectory = p.root / p.name;
    p.tilePrefix = (p.tileDirectory / p.name).string() + ".";
    return p;
}

fs::path TilePath(const MaptechPaths& paths, std::int32_t column, std::int32_t row)
{
    return fs::path(paths.tilePrefix + TileSuffix(column, row));
}

// Tries the exact name before the search that ignores case. The error code form turns a file
// system error into "not found" instead of an exception.
std::optional<fs::path> FindTile(const MaptechPaths& paths, std::int32_t column, std::int32_t row)
{
    const fs::path named = TilePath(paths, column, row);
    std::error_code ec;
    if (fs::is_regular_file(named, ec))
        return named;
    return FindOnMedium(named);
}

std::optional<fs::path> FindOnMedium(const fs::path& path)
{
    std::error_code ec;
    if (fs::exists(path, ec))
        return path;
    return pf::ResolvePathNoCase(path);
}

InstallPlan PlanInstall(const fs::path& sourceDirectory, const fs::path& chartDirectory, const std::string& fileName,
                        bool inPlace, std::int32_t columns, std::int32_t rows)
{
    InstallPlan plan;
    const fs::path source = Folder(sourceDirectory);
    if (inPlace) {
        // Only the header path is filled in: the tiles are found from it later.
        plan.headerPath = source / fileName;
        return plan;
    }
    const std::string name = StemOf(fileName);
    plan.headerDirectory = Folder(chartDirectory) / "maptech" / "charthdr";
    plan.headerPath = plan.headerDirectory / fileName;
    plan.tileDirectory = Folder(chartDirectory) / "maptech" / name;
    // Already where installs put it: the same folder (on Linux, names that differ in case
    // are other folders).
    std::error_code ec;
    // The text comparison also works for folders not made yet; equivalent() catches links to the
    // same folder. On an error it gives false, so a first install goes on to copy.
    if (source.lexically_normal() == plan.headerDirectory.lexically_normal() ||
        fs::equivalent(source, plan.headerDirectory, ec))
        return plan;
    plan.copies = true;
    // The source is always sought with the extension .HDR, while the copy keeps the name as given.
    plan.header = {source / (name + ".HDR"), plan.headerPath};
    // For a source /cd/charthdr the tiles are in /cd/18441. This needs the trailing slash gone, or
    // the parent would be charthdr itself.
    const fs::path mediumTiles = source.parent_path() / name;
    // Columns and rows count from 1: 3 columns of 2 rows give 6 steps, a count of 0 none.
    for (std::int32_t c = 1; c <= columns; ++c) {
        for (std::int32_t r = 1; r <= rows; ++r) {
            const std::string tile = name + "." + TileSuffix(c, r);
            plan.tiles.push_back({mediumTiles / tile, plan.tileDirectory / tile});
        }
    }
    return plan;
}

// Names the tiles by count without looking at the disk, so a tile already gone is listed too.
RemovalPlan PlanRemoval(const fs::path& headerPath, std::int32_t columns, std::int32_t rows)
{
    RemovalPlan plan;
    const MaptechPaths paths = PathsOfHeader(headerPath);
    for (std::int32_t c = 1; c <= columns; ++c)
        for (std::int32_t r = 1; r <= rows; ++r)
            plan.tiles.push_back(TilePath(paths, c, r));
    plan.tileDirectory = paths.tileDirectory;
    plan.header = headerPath;
    return plan;
}

// Folders are ignored: the same file name in two places counts as one chart.
bool SameHeaderName(const fs::path& headerPath, const std::string& fileName)
{
    return pf::EqualsNoCase(headerPath.filename().string(), fileName);
}

} // namespace maptech
