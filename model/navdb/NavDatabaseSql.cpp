/*
 * Wraps SQLite's calls so that failures surface as exceptions: a bad result code becomes
 * SqlException, a stored value of the wrong type or range CorruptData. SqlStatement and
 * SqlTransaction keep a reference to their SqlConnection and must not outlive it. A statement is
 * bound, stepped and read column by column, and Reset readies it for the next set of values.
 */
#include "model/navdb/NavDatabaseSql.h"

#include <cmath>
#include <limits>

#include <sqlite3.h>

namespace navdb {

void SqlConnection::Open(const std::string& path, int flags)
{
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // SQLite usually hands out a handle even when opening fails, and that handle carries the
    // details; they are copied into the error before it is closed. db_ is set only on success, so
    // IsOpen stays false after a throw.
    if (rc != SQLITE_OK) {
        SqlError error;
        error.code = db ? sqlite3_extended_errcode(db) : rc;
        error.systemErrno = db ? sqlite3_system_errno(db) : 0;
        error.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlException(std::move(error));
    }
    sqlite3_extended_result_codes(db, 1);
    db_ = db;
}

void SqlConnection::Close() noexcept
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// SQLite keeps only the latest error of a connection, so this must run before another call on it.
SqlError SqlConnection::Error(int code) const
{
    SqlError error;
    error.code = code;
    if (db_) {
        error.code = sqlite3_extended_errcode(db_);
        error.systemErrno = sqlite3_system_errno(db_);
        error.message = sqlite3_errmsg(db_);
    } else {
        error.message = sqlite3_errstr(code);
    }
    return error;
}

void SqlConnection::Exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlException(Error(rc));
}

std::int64_t SqlConnection::QueryInt(const char* sql)
{
    SqlStatement s(*this, sql);
    return s.Step() ? s.Int(0) : 0;
}

SqlStatement::SqlStatement(SqlConnection& connection, std::string_view sql) : connection_(connection)
{
    const int rc = sqlite3_prepare_v2(connection.Handle(), sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw SqlException(connection.Error(rc));
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(stmt_);
}

void SqlStatement::Check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqlException(connection_.Error(rc));
}

SqlStatement& SqlStatement::Bind(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, double value)
{
    Check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text need not last until Step.
SqlStatement& SqlStatement::BindText(int index, std::string_view value)
{
    Check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqlStatement& SqlStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(stmt_, index));
    return *this;
}

// The cast picks the integer Bind; a plain std::uint32_t would match both overloads equally well
// and not compile.
SqlStatement& SqlStatement::BindRef(int index, std::uint32_t id)
{
    return id == 0 ? BindNull(index) : Bind(index, std::int64_t(id));
}

bool SqlStatement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqlException(connection_.Error(rc));
}

void SqlStatement::Reset()
{
    // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
    // again then counts as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqlStatement::Run()
{
    while (Step()) {
    }
    Reset();
}

const char* SqlStatement::ColumnName(int column) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "?";
}

bool SqlStatement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// The type is checked first because sqlite3_column_int64 converts silently: the text 'abc' would
// read as 0.
std::int64_t SqlStatement::Int(int column) const
{
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER)
        throw CorruptData(std::string("not an integer: ") + ColumnName(column));
    return sqlite3_column_int64(stmt_, column);
}

std::int64_t SqlStatement::IntIn(int column, std::int64_t min, std::int64_t max) const
{
    const std::int64_t v = Int(column);
    if (v < min || v > max)
        throw CorruptData(std::string("out of range: ") + ColumnName(column));
    return v;
}

double SqlStatement::Real(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER: return sqlite3_column_double(stmt_, column);
    case SQLITE_NULL: return std::numeric_limits<double>::quiet_NaN();
    default: throw CorruptData(std::string("not a number: ") + ColumnName(column));
    }
}

std::string SqlStatement::Text(int column) const
{
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT)
        throw CorruptData(std::string("not a text: ") + ColumnName(column));
    // The length is asked for after the text, so that it counts the UTF-8 bytes just returned,
    // including any NUL characters among them.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(p, std::size_t(n)) : std::string();
}

// Only NULL means none: a stored 0 lies below the range and throws CorruptData.
std::uint32_t SqlStatement::Ref(int column) const
{
    if (IsNull(column))
        return 0;
    return std::uint32_t(IntIn(column, 1, 0xFFFFFFFFll));
}

// If BEGIN fails, the constructor throws and the destructor does not run, so no rollback is tried.
SqlTransaction::SqlTransaction(SqlConnection& connection, const char* begin) : connection_(connection)
{
    connection_.Exec(begin);
    open_ = true;
}

SqlTransaction::~SqlTransaction()
{
    // A failed statement may have rolled the transaction back already; then this finds
    // none and does nothing.
    if (open_ && connection_.IsOpen() && !sqlite3_get_autocommit(connection_.Handle()))
        sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// COMMIT is where the deferred foreign keys are checked. If it throws, open_ stays true and the
// destructor rolls back whatever is still open.
void SqlTransaction::Commit()
{
    connection_.Exec("COMMIT");
    open_ = false;
}

} // namespace navdb
