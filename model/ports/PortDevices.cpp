/*
 * Holds the device path, speed and frame of each COM port as text, and turns them into usable line
 * settings on request. The object starts with defaults, Load overlays what an ini file contains,
 * and Save writes everything back. Text is not checked when it is set or loaded; Line does that
 * and falls back to defaults. One mutex guards the table, and file access happens outside it. COM
 * numbers start at 1 and table indexes at 0.
 */
#include "model/ports/PortDevices.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include "platform/core/Text.h"

CPortDeviceSettings g_portDevices;

namespace {

bool ValidCom(std::int32_t com)
{
    return com >= 1 && com <= kPortCount;
}

QString KeyOf(std::int32_t com, const char* field)
{
    // Gives the group followed by, for example, /COM3Speed. Load and Save both build their keys
    // here, so a change makes existing files unreadable to Load.
    return QString::fromLatin1("%1/COM%2%3").arg(QLatin1String(CPortDeviceSettings::kGroup)).arg(com).arg(
        QLatin1String(field));
}

bool ReadText(const QSettings& file, const QString& key, std::string& out)
{
    // A missing key gives an invalid value and leaves out untouched; a key with empty text still
    // counts as found.
    const QVariant v = file.value(key);
    if (!v.isValid() || !v.canConvert<QString>())
        return false;
    const QByteArray bytes = v.toString().toUtf8();
    out.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

} // namespace

std::uint32_t PortSetBits(std::string_view portSet)
{
    // Position i sets bit i: with three or more ports, "TFT" gives 1 + 4 = 5. Characters other
    // than a capital T leave their bit clear, and those beyond the last port are ignored.
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < portSet.size() && i < std::size_t(kPortCount); ++i)
        if (portSet[i] == 'T')
            bits |= std::uint32_t(1) << i;
    return bits;
}

std::string CPortDeviceSettings::DefaultDevicePath(std::int32_t com)
{
    if (!ValidCom(com))
        return {};
    // COM numbers start at 1 and the device names at 0, so COM1 becomes /dev/ttyS0.
    return pf::Format("/dev/ttyS%d", int(com - 1));
}

CPortDeviceSettings::CPortDeviceSettings()
{
    SetDefaults();
}

void CPortDeviceSettings::SetDefaults()
{
    std::scoped_lock lock(m_mutex);
    for (std::int32_t com = 1; com <= kPortCount; ++com) {
        Entry& e = m_ports[std::size_t(com - 1)];
        e.device = DefaultDevicePath(com);
        e.speed = std::to_string(kDefaultPortBaud);
        e.frame = kDefaultPortFrame;
    }
}

std::string CPortDeviceSettings::DevicePath(std::int32_t com) const
{
    if (!ValidCom(com))
        return {};
    std::scoped_lock lock(m_mutex);
    return m_ports[std::size_t(com - 1)].device;
}

std::string CPortDeviceSettings::SpeedText(std::int32_t com) const
{
    if (!ValidCom(com))
        return {};
    std::scoped_lock lock(m_mutex);
    return m_ports[std::size_t(com - 1)].speed;
}

std::string CPortDeviceSettings::FrameText(std::int32_t com) const
{
    if (!ValidCom(com))
        return {};
    std::scoped_lock lock(m_mutex);
    return m_ports[std::size_t(com - 1)].frame;
}

void CPortDeviceSettings::SetDevicePath(std::int32_t com, std::string path)
{
    if (!ValidCom(com))
        return;
    std::scoped_lock lock(m_mutex);
    m_ports[std::size_t(com - 1)].device = std::move(path);
}

void CPortDeviceSettings::SetSpeed(std::int32_t com, std::string speed)
{
    if (!ValidCom(com))
        return;
    std::scoped_lock lock(m_mutex);
    m_ports[std::size_t(com - 1)].speed = std::move(speed);
}

void CPortDeviceSettings::SetFrame(std::int32_t com, std::string frame)
{
    if (!ValidCom(com))
        return;
    std::scoped_lock lock(m_mutex);
    m_ports[std::size_t(com - 1)].frame = std::move(frame);
}

// Always yields usable settings: each text that fails to parse is replaced on its own, so a bad
// frame does not discard a good speed.
pf::SerialLineSettings CPortDeviceSettings::Line(std::int32_t com, std::string* problem) const
{
    const std::string speed = SpeedText(com);
    const std::string frame = FrameText(com);
    std::string issues;
    std::int32_t baud = kDefaultPortBaud;
    if (std::optional<std::int32_t> b = pf::ParseBaud(speed)) {
        baud = *b;
    } else {
        issues = pf::Format("the speed \"%s\" is not a speed a serial port can take; %d baud is used",
                            speed.c_str(), int(kDefaultPortBaud));
    }
    std::optional<pf::SerialLineSettings> line = pf::ParseFrame(frame, baud);
    if (!line) {
        // The default frame has to parse at every speed accepted above, because the result is
        // dereferenced at the end without another check.
        line = pf::ParseFrame(kDefaultPortFrame, baud);
        if (!issues.empty())
            issues += "; ";
        issues += pf::Format("the frame \"%s\" is not data bits, parity and stop bits; %s is used", frame.c_str(),
                             kDefaultPortFrame);
    }
    // Receives an empty string when both texts were good, which clears an earlier message.
    if (problem)
        *problem = std::move(issues);
    return *line;
}

bool CPortDeviceSettings::Load(const std::string& iniPath)
{
    QSettings file(QString::fromStdString(iniPath), QSettings::IniFormat);
    // Leaves before anything is changed. A file that does not exist is no access error: it has no
    // keys, so the current values stay.
    if (file.status() == QSettings::AccessError)
        return false;
    std::array<Entry, kPortCount> found;
    // Tells a missing key, which keeps the current value, from a key with empty text, which
    // replaces it.
    std::array<std::array<bool, 3>, kPortCount> present{};
    for (std::int32_t com = 1; com <= kPortCount; ++com) {
        const std::size_t i = std::size_t(com - 1);
        present[i][0] = ReadText(file, KeyOf(com, "Device"), found[i].device);
        present[i][1] = ReadText(file, KeyOf(com, "Speed"), found[i].speed);
        present[i][2] = ReadText(file, KeyOf(com, "Frame"), found[i].frame);
    }
    std::scoped_lock lock(m_mutex);
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        if (present[i][0])
            m_ports[i].device = std::move(found[i].device);
        if (present[i][1])
            m_ports[i].speed = std::move(found[i].speed);
        if (present[i][2])
            m_ports[i].frame = std::move(found[i].frame);
    }
    // A file with a format error gives false here, although the keys that could be read have
    // already been taken over.
    return file.status() == QSettings::NoError;
}

bool CPortDeviceSettings::Save(const std::string& iniPath) const
{
    // Copied under the lock, so that the slow file work neither blocks other threads nor sees half
    // of a change.
    std::array<Entry, kPortCount> ports;
    {
        std::scoped_lock lock(m_mutex);
        ports = m_ports;
    }
    QSettings file(QString::fromStdString(iniPath), QSettings::IniFormat);
    for (std::int32_t com = 1; com <= kPortCount; ++com) {
        const Entry& e = ports[std::size_t(com - 1)];
        file.setValue(KeyOf(com, "Device"), QString::fromStdString(e.device));
        file.setValue(KeyOf(com, "Speed"), QString::fromStdString(e.speed));
        file.setValue(KeyOf(com, "Frame"), QString::fromStdString(e.frame));
    }
    // Writes the file now, so that the status covers the writing as well.
    file.sync();
    return file.status() == QSettings::NoError;
}
