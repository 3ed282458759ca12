/*
 * Finds the chart files of a directory and reads from each the few bytes that describe it.
 * ListChartFiles yields sorted names; DescribeChartFile opens one of them and builds its list
 * item. A Maptech header gets its title and the summed size of header and tiles, any other type
 * its own size and the name NOAADescription finds. Directory errors end a listing quietly with
 * what was gathered so far, while a chart file that will not open is reported and gives no item.
 * Nothing is kept between calls.
 */
#include "charts/ui/ChartFileScan.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "charts/maptech/MaptechFiles.h"
#include "charts/maptech/MaptechHeader.h"
#include "model/core/ErrorReport.h"
#include "platform/core/FileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockBytes = 500;
constexpr int kBlocks = 10;
constexpr std::string_view kNameKey = "BSB/NA=";
constexpr off_t kTitleOffset = 14;
constexpr std::size_t kTitleBytes = 80;

int LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The first pass ignores ASCII case. Names that are equal in it are ordered by their bytes, so
// "A.KAP" comes before "a.KAP" and the sorted list does not depend on the order the directory
// gives.
bool LessNoCase(const std::string& a, const std::string& b)
{
    const auto diff = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return LowerAscii(static_cast<unsigned char>(x)) < LowerAscii(static_cast<unsigned char>(y)); });
    if (diff || !pf::EqualsNoCase(a, b))
        return diff;
    return a < b;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && pf::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Reads until `count` bytes or the end; -1 on a failed read.
ssize_t ReadFull(int fd, char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0) {
            // A signal can interrupt a read before any byte arrives; the same request is then made
            // again.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

// Owns the descriptor for one scope, so an early return closes it too; a copy would close it
// twice. A failed open leaves it negative, which the caller has to test.
class FileHandle {
public:
    explicit FileHandle(const fs::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

std::uint64_t SizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
}

} // namespace

std::vector<std::string> ListChartFiles(const fs::path& directory, const std::string& type)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec)
        return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code kindError;
        if (it->is_directory(kindError))
            continue;
        const std::string name = it->path().filename().string();
        const std::string extension = it->path().extension().string();
        // The extension carries its dot: ".kap" has 4 characters against 3 in "KAP". The size test
        // also makes sure there is a first character for substr(1) to drop.
        if (extension.size() == type.size() + 1 && pf::EqualsNoCase(std::string_view(extension).substr(1), type))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

// Reads on from the descriptor's current position, so the caller must leave it at the start of the
// file.
std::string NOAADescription(int fd)
{
    char block[kBlockBytes];
    for (int i = 0; i < kBlocks; ++i) {
        const ssize_t n = ReadFull(fd, block, sizeof block);
        if (n <= 0)
            break;
        const std::string_view bytes(block, std::size_t(n));
        const std::size_t at = bytes.find(kNameKey);
        if (at != std::string_view::npos) {
            std::string_view rest = bytes.substr(at + kNameKey.size());
            rest = rest.substr(0, rest.find(','));
            return std::string(rest);
        }
        // A short block means the end of the file was reached.
        if (std::size_t(n) < sizeof block)
            break;
    }
    return "No description found";
}

std::uint64_t MaptechChartSize(const fs::path& headerPath)
{
    std::uint64_t total = 0;
    std::error_code ec;
    const std::uintmax_t own = fs::file_size(headerPath, ec);
    // A header whose size cannot be read counts as 0 bytes, and the tiles are still added.
    if (!ec)
        total += own;
    const maptech::MaptechPaths paths = maptech::PathsOfHeader(headerPath);
    std::optional<fs::path> folder = maptech::FindOnMedium(paths.tileDirectory);
    if (!folder || !fs::is_directory(*folder, ec))
        return total;
    // The dot keeps chart "123" from counting the tiles of "1234".
    const std::string prefix = paths.name + ".";
    fs::directory_iterator it(*folder, ec);
    if (ec)
        return total;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !StartsWithNoCase(it->path().filename().string(), prefix))
            continue;
        const std::uintmax_t size = it->file_size(fileError);
        if (!fileError)
            total += size;
    }
    return total;
}

std::optional<ChartFileItem> DescribeChartFile(const fs::path& directory, const std::string& fileName,
                                               const std::string& type)
{
    const fs::path path = directory / fileName;
    FileHandle file(path);
    if (file.Fd() < 0) {
        const int code = SystemErrorCode(errno);
        ReportError(code, ERROR_KIND_GENERAL, path.string());
        return std::nullopt;
    }
    ChartFileItem item;
    item.fileName = fileName;
    if (pf::EqualsNoCase(type, "HDR")) {
        char title[kTitleBytes];
        std::size_t got = 0;
        if (::lseek(file.Fd(), kTitleOffset, SEEK_SET) == kTitleOffset) {
            const ssize_t n = ReadFull(file.Fd(), title, sizeof title);
            got = n > 0 ? std::size_t(n) : 0;
        }
        std::string_view bytes(title, got);
        // The title ends at the first zero byte, or with the bytes read when there is none.
        bytes = bytes.substr(0, bytes.find('\0'));
        item.size = MaptechChartSize(path);
        item.text = fileName + " : Maptech : " + maptech::HeaderTextToUtf8(bytes);
    } else {
        item.size = SizeOf(file.Fd());
        // SizeOf asks fstat, which leaves the read position at byte 0 for NOAADescription.
        item.text = fileName + " : BSB : " + NOAADescription(file.Fd());
    }
    return item;
}
