#pragma once
// The exception of a malformed archive. A reader tells the user "out of date" for
// BadSchema and "corrupt" for every other cause, so BadSchema is raised for nothing
// but a class description whose schema differs from its class's.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pf {

class ArchiveError : public std::runtime_error {
public:
    enum class Cause {
        Generic,    // a value out of its range, an archive used after an error, nesting too deep
        EndOfFile,  // the file ends inside a value, or a count or length promises more bytes than remain
        BadSchema,  // a class description with a schema other than its class's
        BadClass,   // an unknown class name, a name of 64 characters or more, a class that
                    // cannot be created from an archive, or one of the wrong kind
        BadIndex,   // an object or class reference to an index that holds nothing of its kind
    };

    // `offset` is the byte position in the archive where the faulty value starts;
    // `detail` says what was wrong, for logs.
    ArchiveError(Cause cause, std::uint64_t offset, std::string_view detail);

    Cause cause() const noexcept { return m_cause; }
    std::uint64_t offset() const noexcept { return m_offset; }

private:
    Cause m_cause;
    std::uint64_t m_offset;
};

// "end of file", "bad schema", ... for messages and logs.
std::string_view ArchiveErrorCauseName(ArchiveError::Cause cause);

} // namespace pf
