#pragma once
// The tables of the navigation database and the records' way in and out of them.
//
// One table per class part, keyed by the object's identity, each part row referring to
// the row it extends; the memberships of collections, the owners of marks and the points
// of tracks in tables of their own, keyed by their owner and their place. Every
// reference is a foreign key, deferred to the commit, so that a save may write the
// objects in creation order (a route before the marks it was built with) and still
// commit only a file in which every reference names a stored object.
//
// The version is the file's user_version; application_id marks the file as ours.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>

#include "model/navdb/NavDatabaseRecords.h"

namespace navdb {

class SqlConnection;

inline constexpr std::int64_t kSchemaVersion = 1;
inline constexpr std::int64_t kApplicationId = 0x484C4D52; // "HLMR"

// What an opened file holds, judged before anything of it is read.
enum class FileKind {
    Empty,   // no tables: a new file (or one whose first save never committed)
    Current, // this program's tables of this version
    Newer,   // this program's file, from a later version
    Foreign, // anything else: another program's database, tables not exactly ours
};
// Runs inside the caller's transaction. Throws SqlException when the file cannot be read.
FileKind InspectFile(SqlConnection& db);

// Makes the tables in an empty file (inside the caller's transaction).
void CreateSchema(SqlConnection& db);

// What the file holds once a save has committed: the model written, with each object's
// place in it and its seq (the stored creation order, which need not be contiguous).
struct SavedModel {
    struct Place {
        std::size_t index = 0; // in model.objects
        std::int64_t seq = 0;
        bool seen = false;     // inside WriteModel: the object is still in the model
    };
    ModelRecord model;
    std::unordered_map<std::uint32_t, Place> at; // by identity
    std::int64_t nextSeq = 0;                    // the seq of the next new object
};

struct WriteStats {
    int written = 0; // objects whose rows were written
    int removed = 0; // objects whose rows were deleted
    bool full = false; // every row was replaced
};

// Makes the file hold the model (inside the caller's transaction) and `saved` describe it.
// With what the file holds known (saved), only the objects that differ from it are
// written again and those gone are deleted, each keeping its seq; without, or when the
// model's order no longer fits the stored one, every row is deleted and each object
// written in creation order. afterObject runs once per object of the model. When it
// throws, `saved` no longer describes the file (the caller drops it).
void WriteModel(SqlConnection& db, ModelRecord model, std::optional<SavedModel>& saved,
                const std::function<void()>& afterObject, WriteStats* stats = nullptr);

// Reads the whole model (inside the caller's transaction). Values outside their range
// throw CorruptData; a position stored as a non-number reads as undefined. Rows of parts
// whose object is missing are ignored (a file written with foreign keys on has none).
ModelRecord ReadModel(SqlConnection& db);

} // namespace navdb
