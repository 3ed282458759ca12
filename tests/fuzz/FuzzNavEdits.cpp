/*
 * Turns fuzzer bytes into SQL edits of a saved navigation database, and writes such bytes for the
 * seeds. ApplyEdits takes operation, table, row, column and value in turn from one Reader, builds
 * a statement from the names EditTables found in the schema, and binds the value last. EncodeEdit
 * writes the same order, so the two must change together. Table and column bytes are indexes into
 * that shared list, which is filled once per process from the every-kind file.
 */
#include "tests/fuzz/FuzzNavEdits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sqlite3.h>

#include "tests/fuzz/FuzzNavModel.h"

namespace helmora::fuzz {
namespace {

// Reads the edit bytes; past their end every value is 0.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Done() const { return m_at >= m_bytes.size(); }
    std::uint8_t Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : 0; }
    // The first byte is the lowest: 1, 1 and six zeros give 257 on any machine.
    std::uint64_t Eight()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(Byte()) << (8 * i);
        return v;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// SQL cannot bind a table or column name as a parameter, so names go into the statement text as
// quoted identifiers.
std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + Quoted(n);
    return out;
}

// Binds the value the reader gives as parameter `index`.
void BindValue(sqlite3_stmt* st, int index, Reader& in)
{
    static constexpr std::int64_t kEdges[] = {0,         -1,        1,          2147483647, -2147483647 - 1,
                                              4294967295, 2147483648, std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::min(), 65536};
    const std::vector<std::uint32_t>& ids = EveryKindIdentities();
    switch (in.Byte() % 7) {
    case 0: sqlite3_bind_null(st, index); break;
    // The byte wraps over the list: with 10 identities, 13 picks the one at index 3. The test for
    // empty keeps the remainder from dividing by zero.
    case 1: sqlite3_bind_int64(st, index, ids.empty() ? 0 : ids[in.Byte() % ids.size()]); break;
    case 2: sqlite3_bind_int64(st, index, std::int8_t(in.Byte())); break;
    case 3: sqlite3_bind_int64(st, index, kEdges[in.Byte() % std::size(kEdges)]); break;
    case 4: sqlite3_bind_int64(st, index, std::int64_t(in.Eight())); break;
    case 5: {
        const std::uint64_t bits = in.Eight();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Any bit pattern can arrive here; SQLite stores a NaN as NULL.
        sqlite3_bind_double(st, index, d);
        break;
    }
    default: {
        std::string text;
        // The length byte is read once, before the characters: 40 gives 7 of them.
        for (int n = in.Byte() % 33; n > 0; --n)
            text.push_back(char(in.Byte()));
        // The string dies at the end of this block, before the statement runs, so SQLite must take
        // its own copy.
        sqlite3_bind_text(st, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

const std::vector<EditTable>& EditTables()
{
    static const std::vector<EditTable> tables = [] {
        std::vector<EditTable> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(EveryKindDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_stmt* st = nullptr;
        // Sorting by name fixes the index of each table, which is what the table byte of an edit
        // means. A new table shifts those sorted after it, and with them the meaning of stored
        // inputs.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), {}, {}});
        sqlite3_finalize(st);
        for (EditTable& t : out) {
            sqlite3_prepare_v2(db, ("PRAGMA table_info(" + Quoted(t.name) + ")").c_str(), -1, &st, nullptr);
            std::vector<std::pair<int, std::string>> key;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                t.columns.push_back(column);
                // The sixth field of table_info is the column's place in the primary key, counted
                // from 1, or 0 outside it. Sorting on it below gives the key's own order, which
                // can differ from the column order.
                if (const int pk = sqlite3_column_int(st, 5); pk > 0)
                    key.emplace_back(pk, column);
            }
            sqlite3_finalize(st);
            std::sort(key.begin(), key.end());
            for (const auto& k : key)
                t.key.push_back(k.second);
            if (t.key.empty())
                t.key.push_back("rowid");
        }
        sqlite3_close(db);
        // ApplyEdits takes a remainder by the number of tables, so the list must not be empty.
        if (out.empty())
            std::abort();
        return out;
    }();
    return tables;
}

// The first call may build the every-kind file and read its identities, which replaces the global
// navigation model; hold no objects of that model across it.
void ApplyEdits(const std::filesystem::path& path, std::span<const std::uint8_t> edits)
{
    const std::vector<EditTable>& tables = EditTables();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return;
    }
    Reader in(edits);
    // The end of the bytes is checked only between edits, so a cut-off edit still runs with zeros
    // for the rest. The bytes 1, 0, 2, 1, 2, 251 set column 1 of the third row of table 0 to -5.
    for (int n = 0; n < 16 && !in.Done(); ++n) {
        const auto op = EditOp(in.Byte() % 3);
        const EditTable& t = tables[in.Byte() % tables.size()];
        const int row = in.Byte();
        const std::string& column = t.columns[in.Byte() % t.columns.size()];
        const std::string key = "(" + Joined(t.key) + ")";
        // The subquery finds the key of the row at the given place, and the outer statement
        // matches that key. A place past the last row selects nothing, so the edit changes
        // nothing.
        const std::string which =
            " WHERE " + key + " IN (SELECT " + Joined(t.key) + " FROM " + Quoted(t.name) + " ORDER BY " +
            Joined(t.key) + " LIMIT 1 OFFSET ?1)";
        std::string sql;
        switch (op) {
        case EditOp::Delete: sql = "DELETE FROM " + Quoted(t.name) + which; break;
        case EditOp::Set: sql = "UPDATE " + Quoted(t.name) + " SET " + Quoted(column) + " = ?2" + which; break;
        // For columns a and b with b chosen, the select list becomes "a", ?2: the rest is copied
        // from the row itself.
        case EditOp::Copy: {
            std::string values;
            for (const std::string& c : t.columns)
                values += std::string(values.empty() ? "" : ", ") + (c == column ? "?2" : Quoted(c));
            sql = "INSERT OR IGNORE INTO " + Quoted(t.name) + " (" + Joined(t.columns) + ") SELECT " + values +
                  " FROM " + Quoted(t.name) + " ORDER BY " + Joined(t.key) + " LIMIT 1 OFFSET ?1";
        }
        }
        sqlite3_stmt* st = nullptr;
        // Edits change rows and leave the schema alone, so a statement that does not prepare is a
        // mistake in the harness, not a result of the input.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "edit does not prepare: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_bind_int(st, 1, row);
        // A delete has no second parameter and takes no value bytes; the next edit starts right
        // after its column byte.
        if (op != EditOp::Delete)
            BindValue(st, 2, in);
        sqlite3_step(st); // a constraint that refuses the edit leaves the file as it was
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// An object of 4 ends the edit with the bytes 1, 4; an object of -5 ends it with 2, 5, which
// BindValue reads as 5.
std::vector<std::uint8_t> EncodeEdit(EditOp op, const std::string& table, std::uint8_t row, const std::string& column,
                                     int object)
{
    const std::vector<EditTable>& tables = EditTables();
    std::vector<std::uint8_t> out{std::uint8_t(op)};
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name != table)
            continue;
        out.push_back(std::uint8_t(i));
        out.push_back(row);
        std::size_t c = 0;
        while (c < tables[i].columns.size() && tables[i].columns[c] != column)
            ++c;
        out.push_back(std::uint8_t(c));
        break;
    }
    if (op != EditOp::Delete) {
        if (object >= 0) {
            out.push_back(1);
            out.push_back(std::uint8_t(object));
        } else {
            out.push_back(2);
            out.push_back(std::uint8_t(-object));
        }
    }
    return out;
}

} // namespace helmora::fuzz
