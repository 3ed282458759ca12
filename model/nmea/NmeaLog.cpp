#include "model/nmea/NmeaLog.h"

#include <cstring>
#include <utility>

#include "platform/core/Paths.h"
#include "platform/core/Text.h"

std::string CNmeaLog::PathFor(std::string_view directory, std::int32_t com, Direction direction)
{
    const std::string dir = pf::WithTrailingSlash(directory);
    return pf::Format(direction == Direction::Input ? "%sCOM%d-IN.LOG" : "%sCOM%d-OUT.LOG", dir.c_str(), int(com));
}

void CNmeaLog::SetPath(std::string path)
{
    Close();
    m_path = std::move(path);
    m_failed = false;
}

void CNmeaLog::Close()
{
    if (!m_file.IsOpen())
        return;
    try {
        m_file.Close();
    } catch (const pf::FileError&) {
        // Every line was written with its own write; a late error has nothing left to lose.
    }
}

bool CNmeaLog::AppendLine(std::string_view line)
{
    return Write(line, "\r\n");
}

bool CNmeaLog::AppendRaw(std::string_view bytes)
{
    return Write(bytes, {});
}

bool CNmeaLog::Write(std::string_view bytes, std::string_view end)
{
    if (m_path.empty() || m_failed)
        return false;
    try {
        if (!m_file.IsOpen())
            m_file = pf::File::Open(m_path, pf::File::Mode::Append);
        // One write per line: the line and its end arrive together or not at all, even when
        // the program ends abruptly.
        std::string record;
        record.reserve(bytes.size() + end.size());
        record.append(bytes).append(end);
        m_file.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(record.data()),
                                                   record.size()));
        return true;
    } catch (const pf::FileError& e) {
        m_failed = true;
        Close();
        if (m_onFailure)
            m_onFailure(m_path, e.osErrno());
        return false;
    }
}
