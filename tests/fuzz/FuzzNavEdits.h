#pragma once
// The structured form of a damaged navigation database: a list of edits that another
// tool could make with SQL (foreign keys off), applied to the every-kind model's file.
// Each edit is bytes: the operation, the table, the row (its place in primary-key order),
// the column and a value.
//   operation % 3: 0 deletes the row, 1 sets the column to the value, 2 inserts a copy of
//                  the row with the column set to the value (ignored when its key exists)
//   value kind % 7: 0 NULL, 1 the identity of the model's object at the next byte (in
//                  creation order), 2 a signed byte, 3 one of the edge integers at the next
//                  byte, 4 eight bytes as an integer, 5 eight bytes as a double, 6 a text of
//                  the next byte's length (at most 32)
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace helmora::fuzz {

enum class EditOp : std::uint8_t { Delete = 0, Set = 1, Copy = 2 };

// The tables of the file, by name, and their columns (names of this program's own
// schema, read from the every-kind file).
struct EditTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> key; // primary-key columns, or "rowid"
};
const std::vector<EditTable>& EditTables();

// Applies up to 16 edits of the bytes to the database file at the path.
void ApplyEdits(const std::filesystem::path& path, std::span<const std::uint8_t> edits);

// The bytes of one edit whose value is the identity of the model's object at `object`
// (creation order), or a small integer when `object` is negative: for the seeds.
std::vector<std::uint8_t> EncodeEdit(EditOp op, const std::string& table, std::uint8_t row, const std::string& column,
                                     int object);

} // namespace helmora::fuzz
