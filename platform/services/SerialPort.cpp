#include "platform/services/SerialPort.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace pf {

namespace {

struct BaudRow {
    std::int32_t baud;
    speed_t constant;
};

constexpr BaudRow kBauds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedConstant(std::int32_t baud)
{
    for (const BaudRow& row : kBauds)
        if (row.baud == baud)
            return row.constant;
    return std::nullopt;
}

// Set by the tests only, before the ports they open.
std::atomic<SerialSetAttrCall> g_setAttrCall{nullptr};

int SetDeviceAttr(int fd, int action, const struct termios* t)
{
    if (SerialSetAttrCall call = g_setAttrCall.load())
        return call(fd, action, t);
    return ::tcsetattr(fd, action, t);
}

std::string UserName(uid_t uid)
{
    std::vector<char> buffer(4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::to_string(uid);
    return found->pw_name;
}

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->gr_name)
        return std::to_string(gid);
    return found->gr_name;
}

// Who may open the device: its owner, group and permission bits, as far as stat tells.
void LearnAccess(SerialFailure& f)
{
    struct stat st {};
    if (::stat(f.devicePath.c_str(), &st) != 0)
        return;
    f.deviceOwner = UserName(st.st_uid);
    f.deviceGroup = GroupName(st.st_gid);
    f.deviceMode = int(st.st_mode & 07777);
}

SerialFailure MakeFailure(const std::string& path, int osErrno, bool portWasOpen)
{
    SerialFailure f;
    f.kind = SerialFailureKindOfErrno(osErrno, portWasOpen);
    f.osErrno = osErrno;
    f.devicePath = path;
    if (f.kind == SerialFailureKind::PermissionDenied)
        LearnAccess(f);
    return f;
}

// 0, or the errno of the call that failed; `refused` tells a line the device did not take
// from a device that failed otherwise.
int ApplySettings(int fd, const SerialLineSettings& s, bool* refused)
{
    *refused = false;
    struct termios t {};
    if (::tcgetattr(fd, &t) != 0)
        return errno;
    if (!ConfigureTermios(t, s))
        return errno;
    if (SetDeviceAttr(fd, TCSANOW, &t) != 0) {
        const int e = errno;
        *refused = e == EINVAL;
        return e;
    }
    return 0;
}

} // namespace

bool ConfigureTermios(struct termios& t, const SerialLineSettings& s)
{
    const std::optional<speed_t> speed = SpeedConstant(s.baud);
    if (!speed || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2) ||
        (s.parity != 'N' && s.parity != 'E' && s.parity != 'O')) {
        errno = EINVAL;
        return false;
    }
    ::cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | IGNPAR);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    // CLOCAL: the modem lines say nothing (a GPS has no carrier); CREAD: receive.
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    if (s.parity != 'N') {
        t.c_cflag |= PARENB;
        if (s.parity == 'O')
            t.c_cflag |= PARODD;
        // A byte with a parity error is dropped; the sentence it was in fails its checksum.
        t.c_iflag |= INPCK | IGNPAR;
    }
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    // VMIN 1 with O_NONBLOCK: a read with nothing waiting fails with EAGAIN, so that a read
    // of 0 bytes can only mean the end of input (VMIN 0 would return 0 for "nothing yet").
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, *speed);
    ::cfsetospeed(&t, *speed);
    return true;
}

SerialSetAttrCall SetSerialSetAttrCallForTest(SerialSetAttrCall call)
{
    return g_setAttrCall.exchange(call);
}

bool IsSupportedBaud(std::int32_t baud)
{
    return SpeedConstant(baud).has_value();
}

std::optional<std::int32_t> ParseBaud(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 7)
        return std::nullopt;
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (!IsSupportedBaud(value))
        return std::nullopt;
    return value;
}

std::optional<SerialLineSettings> ParseFrame(std::string_view text, std::int32_t baud)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.size() != 3)
        return std::nullopt;
    SerialLineSettings s;
    s.baud = baud;
    if (text[0] < '5' || text[0] > '8')
        return std::nullopt;
    s.dataBits = text[0] - '0';
    switch (text[1]) {
    case 'N': case 'n': s.parity = 'N'; break;
    case 'E': case 'e': s.parity = 'E'; break;
    case 'O': case 'o': s.parity = 'O'; break;
    default: return std::nullopt;
    }
    if (text[2] != '1' && text[2] != '2')
        return std::nullopt;
    s.stopBits = text[2] - '0';
    return s;
}

std::string FrameText(const SerialLineSettings& settings)
{
    std::string text;
    text.push_back(char('0' + settings.dataBits));
    text.push_back(settings.parity);
    text.push_back(char('0' + settings.stopBits));
    return text;
}

SerialFailureKind SerialFailureKindOfErrno(int osErrno, bool portWasOpen)
{
    switch (osErrno) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        return portWasOpen ? SerialFailureKind::Vanished : SerialFailureKind::NotFound;
    case EACCES:
    case EPERM:
        return SerialFailureKind::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return SerialFailureKind::Busy;
    case ENOTTY:
    case EISDIR:
        return SerialFailureKind::NotATerminal;
    default:
        // Once open, any failure of a read or write (EIO above all, or an end of input,
        // errno 0) means the device is gone.
        return portWasOpen ? SerialFailureKind::Vanished : SerialFailureKind::Other;
    }
}

// --- PollWaker -------------------------------------------------------------------------

PollWaker::PollWaker() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

PollWaker::~PollWaker()
{
    ::close(m_fd);
}

void PollWaker::Wake() noexcept
{
    const std::uint64_t one = 1;
    // A full counter (never reached) or EAGAIN leaves the wake set, which is all we need.
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void PollWaker::Clear() noexcept
{
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
}

bool PollWaker::WaitFor(int timeoutMs) noexcept
{
    struct pollfd p {};
    p.fd = m_fd;
    p.events = POLLIN;
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}

// --- SerialPort ------------------------------------------------------------------------

SerialPort::SerialPort(SerialPort&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SerialPort::~SerialPort()
{
    Close();
}

SerialPort SerialPort::Open(const std::string& devicePath, const SerialLineSettings& settings,
                            SerialFailure* failure)
{
    auto fail = [&](int e) {
        if (failure)
            *failure = MakeFailure(devicePath, e, false);
        return SerialPort();
    };
    if (devicePath.empty())
        return fail(ENOENT);
    // O_NONBLOCK: opening a real port would otherwise wait for a carrier that a GPS never raises.
    int fd;
    do {
        fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    SerialPort port(fd);
    if (!::isatty(fd))
        return fail(ENOTTY);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);
    // Further opens by other (unprivileged) programs fail with EBUSY while we hold it.
    ::ioctl(fd, TIOCEXCL);
    bool refused = false;
    if (const int e = ApplySettings(fd, settings, &refused); e != 0) {
        fail(e);
        if (refused && failure) {
            failure->kind = SerialFailureKind::LineRefused;
            failure->line = settings;
        }
        return SerialPort();
    }
    return port;
}

SerialPort::WaitResult SerialPort::Wait(int timeoutMs, bool wantWrite, const PollWaker& waker) const
{
    WaitResult result;
    struct pollfd p[2] {};
    p[0].fd = m_fd;
    p[0].events = short(POLLIN | (wantWrite ? POLLOUT : 0));
    p[1].fd = waker.Fd();
    p[1].events = POLLIN;
    int r;
    do {
        r = ::poll(p, 2, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        result.timedOut = true;
        return result;
    }
    if (r < 0) {
        result.hangup = true;
        return result;
    }
    result.readable = (p[0].revents & POLLIN) != 0;
    result.writable = (p[0].revents & POLLOUT) != 0;
    result.hangup = (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    result.woken = (p[1].revents & POLLIN) != 0;
    return result;
}

std::ptrdiff_t SerialPort::Read(std::span<std::uint8_t> buffer, int* osErrno)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n > 0)
            return n;
        if (n == 0) {
            *osErrno = 0;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        *osErrno = errno;
        return -1;
    }
}

std::ptrdiff_t SerialPort::Write(std::span<const std::uint8_t> bytes, int* osErrno)
{
    for (;;) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        *osErrno = errno;
        return -1;
    }
}

void SerialPort::Close() noexcept
{
    if (m_fd < 0)
        return;
    ::tcflush(m_fd, TCOFLUSH);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace pf
