#include "platform/core/FileSystem.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/File.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pf {

namespace {

char LowerAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::unique_ptr<AtomicFile> StageCopy(const fs::path& source, const fs::path& target)
{
    File in = File::Open(source, File::Mode::Read);
    struct stat st {};
    const bool haveMode = ::stat(source.c_str(), &st) == 0;

    // A temporary name of our own that can never be the source itself.
    fs::path temporary = target;
    temporary += ".copying";
    while (temporary == source)
        temporary += ".copying";

    auto out = std::make_unique<AtomicFile>(target, temporary);
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        std::size_t n = in.Read(chunk);
        if (n == 0)
            break;
        out->GetFile().Write({chunk.data(), n});
    }
    if (haveMode)
        ::chmod(out->TemporaryPath().c_str(), st.st_mode & 07777);
    in.Close();
    return out;
}

void CopyFileReplacing(const fs::path& source, const fs::path& target) { StageCopy(source, target)->Commit(); }

void DeleteFileForced(const fs::path& path)
{
    // Unlinking needs no write permission on the file itself, only on its directory, so
    // a read-only file is deleted like any other.
    if (::unlink(path.c_str()) != 0)
        throw FileError::FromErrno(errno, FileOperation::Remove, path);
}

void CreateDirectoryPath(const fs::path& path)
{
    fs::path prefix;
    for (const fs::path& part : path.lexically_normal()) {
        if (part.empty())
            continue;  // the empty element after a trailing '/'
        prefix /= part;
        if (part == "/" || part == "." || part == "..")
            continue;
        // Whatever exists at a level is left alone; when it is not a directory, the
        // next level fails (ENOTDIR) and is the one named.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            throw FileError::FromErrno(errno, FileOperation::CreateDirectory, prefix);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileError::FromErrno(ENOTDIR, FileOperation::CreateDirectory, path);
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::optional<fs::path> FindFileNoCase(const fs::path& directory, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = directory / fs::path(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    std::optional<fs::path> found;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // The first in the listing's order; listings are not sorted, so sort the ties.
        if (EqualsNoCase(entry, name) && (!found || entry < found->filename().string()))
            found = it->path();
    }
    return found;
}

std::optional<fs::path> ResolvePathNoCase(const fs::path& path)
{
    fs::path resolved;
    for (const fs::path& part : path) {
        if (part.empty())
            continue;
        if (part == "/" || part == "." || part == "..") {
            resolved /= part;
            continue;
        }
        const fs::path dir = resolved.empty() ? fs::path(".") : resolved;
        std::optional<fs::path> next = FindFileNoCase(dir, part.string());
        if (!next)
            return std::nullopt;
        resolved = resolved.empty() ? next->filename() : resolved / next->filename();
    }
    return resolved;
}

} // namespace pf
