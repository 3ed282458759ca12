#pragma once
// File-system helpers: copying, deleting, making directories, and finding names that the
// program's data compares without regard to case. Each failure is a pf::FileError naming
// the path that failed. Joining paths and the per-user directories are in Paths.h.
#include "platform/core/FileError.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class AtomicFile;

// The copy of `source` written to a temporary file beside `target` (its name with
// ".copying" added, never the source's own), not yet in the target's place: Commit()
// renames it over the target, destroying it uncommitted removes it. The copy takes the
// source's permission bits. Every failure is raised, and leaves no temporary file.
std::unique_ptr<AtomicFile> StageCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies `source` over `target` as a whole: the copy goes to a temporary file beside the
// target and is renamed over it, so a failed copy leaves the old target intact. Every
// failure is raised (a target in use is a failure too). The target takes the source's
// permission bits.
void CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Deletes a file whatever its permission bits. A missing file is an error (NotFound);
// a directory is refused (AccessDenied).
void DeleteFileForced(const std::filesystem::path& path);

// Creates the directory and every missing parent, parent first; an existing directory is
// fine. A failure names the first level that could not be made (a file in its place, a
// missing permission).
void CreateDirectoryPath(const std::filesystem::path& path);

// The entry of `directory` whose name equals `name` without regard to ASCII case (an
// exact match wins), or nothing when there is none or the directory cannot be listed.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& directory,
                                                    std::string_view name);

// The existing path that equals `path` component by component without regard to ASCII
// case, each component resolved in the directory found before it; nothing when a
// component is missing. A relative path is resolved from the current directory.
std::optional<std::filesystem::path> ResolvePathNoCase(const std::filesystem::path& path);

// Two names equal without regard to ASCII case ("CHART.KAP" and "chart.kap").
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

} // namespace pf
