#pragma once
// A thin layer over SQLite's C interface for the navigation database: a connection and
// prepared statements that own their handles, typed binds, and reads that check the
// storage class of what they read (a file is outside bytes: a value of the wrong kind
// makes it corrupt, never a silent conversion).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace navdb {

// A failed SQLite call.
struct SqlError {
    int code = 0;        // SQLite's extended result code
    int systemErrno = 0; // the errno of the failed system call, when there was one
    std::string message;
};

class SqlException : public std::exception {
public:
    explicit SqlException(SqlError error) : error_(std::move(error)) {}
    const char* what() const noexcept override { return error_.message.c_str(); }
    const SqlError& Error() const { return error_; }
    int PrimaryCode() const { return error_.code & 0xFF; }

private:
    SqlError error_;
};

// What the file holds cannot be the navigation database (a value of the wrong kind or
// out of its range, a class that does not exist, ...).
class CorruptData : public std::exception {
public:
    explicit CorruptData(std::string what) : what_(std::move(what)) {}
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string what_;
};

class SqlConnection {
public:
    SqlConnection() = default;
    ~SqlConnection() { Close(); }
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the file with SQLITE_OPEN_* flags; throws SqlException (the handle is closed
    // again then).
    void Open(const std::string& path, int flags);
    void Close() noexcept;
    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }

    // Runs statements that return no rows; throws SqlException.
    void Exec(const char* sql);
    // The first column of the first row as an integer (0 without a row).
    std::int64_t QueryInt(const char* sql);
    // The error of the last failed call, with the code it returned.
    SqlError Error(int code) const;

private:
    sqlite3* db_ = nullptr;
};

class SqlStatement {
public:
    SqlStatement(SqlConnection& connection, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters count from 1. A NaN is stored as NULL (SQLite's own rule), which the
    // reads give back as NaN.
    SqlStatement& Bind(int index, std::int64_t value);
    SqlStatement& Bind(int index, double value);
    SqlStatement& BindText(int index, std::string_view value);
    SqlStatement& BindNull(int index);
    // An identity; 0 (none) as NULL.
    SqlStatement& BindRef(int index, std::uint32_t id);

    // One step: true with a row, false when done; throws SqlException.
    bool Step();
    // Back to the start, with the parameters cleared.
    void Reset();
    // Step to the end, then Reset (statements without rows).
    void Run();

    // Columns count from 0. Each throws CorruptData when the stored value is not of its
    // kind.
    std::int64_t Int(int column) const;
    std::int64_t IntIn(int column, std::int64_t min, std::int64_t max) const;
    std::int32_t Int32In(int column, std::int32_t min, std::int32_t max) const
    {
        return std::int32_t(IntIn(column, min, max));
    }
    bool Bool(int column) const { return IntIn(column, 0, 1) != 0; }
    // A REAL (an INTEGER is taken as its value); NULL gives NaN.
    double Real(int column) const;
    std::string Text(int column) const;
    // An identity, or 0 for NULL.
    std::uint32_t Ref(int column) const;
    // Whether the column is NULL.
    bool IsNull(int column) const;

private:
    void Check(int rc) const;
    const char* ColumnName(int column) const;

    SqlConnection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction that rolls back unless committed.
class SqlTransaction {
public:
    // "BEGIN EXCLUSIVE" takes the write lock at once (the load); "BEGIN IMMEDIATE" too,
    // for a connection that holds it already (the save).
    SqlTransaction(SqlConnection& connection, const char* begin);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void Commit();

private:
    SqlConnection& connection_;
    bool open_ = false;
};

} // namespace navdb
