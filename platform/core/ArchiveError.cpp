#include "platform/core/ArchiveError.h"

#include <string>

namespace pf {

namespace {

std::string Describe(ArchiveError::Cause cause, std::uint64_t offset, std::string_view detail)
{
    std::string text = "archive ";
    text += ArchiveErrorCauseName(cause);
    text += " at byte ";
    text += std::to_string(offset);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

} // namespace

std::string_view ArchiveErrorCauseName(ArchiveError::Cause cause)
{
    switch (cause) {
    case ArchiveError::Cause::Generic: return "error";
    case ArchiveError::Cause::EndOfFile: return "end of file";
    case ArchiveError::Cause::BadSchema: return "bad schema";
    case ArchiveError::Cause::BadClass: return "bad class";
    case ArchiveError::Cause::BadIndex: return "bad index";
    }
    return "error";
}

ArchiveError::ArchiveError(Cause cause, std::uint64_t offset, std::string_view detail)
    : std::runtime_error(Describe(cause, offset, detail)), m_cause(cause), m_offset(offset)
{
}

} // namespace pf
