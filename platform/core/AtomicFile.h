#pragma once
// Replaces a file as a whole or not at all. The new contents go to a temporary file in
// the target's directory; Commit() syncs and closes it and renames it over the target,
// so that after a crash, a full disk or a failed write the target holds either its old
// contents or the new ones, never a mixture.
//
//     pf::AtomicFile out(path);
//     pf::Archive ar(out.GetFile(), pf::Archive::Mode::Store);
//     manager.Serialize(ar);
//     ar.Close();
//     out.Commit();
//
// Every failure is a pf::FileError whose operation says what failed (open, write,
// sync, close, rename); the errors of the last write, the sync and the close are raised,
// not lost. Not thread-safe; one writer per target at a time.
#include "platform/core/File.h"

#include <filesystem>

namespace pf {

class AtomicFile {
public:
    // What Commit makes of the new contents. Synced: they are on the disk before the
    // rename, and the rename after it, so a power cut keeps the old contents or the new.
    // Unsynced: renamed only, at the pace of the system's own writing, for a file the
    // program makes again when it is found damaged (a picture cache): a power cut soon
    // after may leave it cut short, a crash of the program never.
    enum class Durability { Synced, Unsynced };

    // Creates (or empties) the temporary file: `temporary` when given, which must lie in
    // the target's directory, else the target's path with ".tmp" appended. The new file
    // takes the target's permission bits when the target exists. Throws FileError (Open).
    explicit AtomicFile(std::filesystem::path target, std::filesystem::path temporary = {});
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Without a successful Commit(): removes the temporary file and leaves the target alone.
    ~AtomicFile();

    // The temporary file to write.
    File& GetFile() noexcept { return m_file; }
    const std::filesystem::path& TargetPath() const noexcept { return m_target; }
    const std::filesystem::path& TemporaryPath() const noexcept { return m_temporary; }

    // Syncs and closes the temporary file and renames it over the target, then syncs the
    // directory. On a failure before the rename the temporary file is removed; when the
    // rename itself fails it is kept, complete, as a copy of the new contents (its path is
    // TemporaryPath()). Throws std::logic_error when a storing archive over the file was
    // destroyed without being closed (the file would be incomplete).
    void Commit(Durability durability = Durability::Synced);

    bool Committed() const noexcept { return m_committed; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    File m_file;
    bool m_committed = false;
    bool m_keepTemporary = false;
};

} // namespace pf
