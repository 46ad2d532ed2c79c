// The desk's database: one interface over SQLite (a file) and PostgreSQL (a server),
// so that every query is written once. Values reach the database only as parameters
// of prepared statements or as rows of a bulk copy, never inside the SQL text.
//
// SQL is written with `?` placeholders; for PostgreSQL they become $1, $2, ... in
// order. Errors are thrown as DatabaseError with the engine's own message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace desk {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One prepared statement: bind its parameters from 1, step through its rows, read
// their columns from 0. Reset() makes it ready to run again with new parameters.
class Statement {
  public:
    virtual ~Statement() = default;
    virtual void Bind(int index, int64_t value) = 0;
    virtual void Bind(int index, const std::string& value) = 0;
    virtual void BindNull(int index) = 0;
    void Bind(int index, const std::optional<int64_t>& value) {
        value ? Bind(index, *value) : BindNull(index);
    }
    void Bind(int index, const std::optional<std::string>& value) {
        value ? Bind(index, *value) : BindNull(index);
    }
    // The next row; false when there is none (the statement has run to its end).
    virtual bool Step() = 0;
    virtual bool IsNull(int column) = 0;
    virtual int64_t Int(int column) = 0;
    virtual std::string Text(int column) = 0;
    std::optional<int64_t> OptionalInt(int column) {
        return IsNull(column) ? std::nullopt : std::optional<int64_t>(Int(column));
    }
    std::optional<std::string> OptionalText(int column) {
        return IsNull(column) ? std::nullopt : std::optional<std::string>(Text(column));
    }
    virtual void Reset() = 0;
};

// Rows added to one table in bulk, inside the current transaction: each row's values
// in the order of the columns given, then EndRow(); Finish() once at the end.
class BulkInsert {
  public:
    virtual ~BulkInsert() = default;
    virtual void Int(int64_t value) = 0;
    virtual void Text(const std::string& value) = 0;
    virtual void Null() = 0;
    void Int(const std::optional<int64_t>& value) { value ? Int(*value) : Null(); }
    void Text(const std::optional<std::string>& value) { value ? Text(*value) : Null(); }
    virtual void EndRow() = 0;
    virtual void Finish() = 0;
};

class Database {
  public:
    virtual ~Database() = default;
    virtual const char* Engine() const = 0;  // "sqlite" or "postgresql"
    // SQL without parameters (the schema's own statements).
    virtual void Execute(const std::string& sql) = 0;
    virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
    virtual std::unique_ptr<BulkInsert> Bulk(const std::string& table,
                                             const std::vector<std::string>& columns) = 0;
    // A transaction that holds the desk's write lock: a second loader waits for it.
    virtual void BeginWriting() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;  // never throws
    // Whether a table of this name exists.
    virtual bool HasTable(const std::string& name) = 0;
    // The number of tables and views that are not the desk's own tables.
    virtual std::vector<std::string> Tables() = 0;
};

// Opens the database that `url` names: postgresql://... (or postgres://) for a server,
// anything else as the path of an SQLite file, created where it is missing unless
// the database is only read.
std::unique_ptr<Database> OpenDatabase(const std::string& url, bool writing);

// A query's single integer result, or `otherwise` where it gives no row or NULL.
int64_t QueryInt(Database& db, const std::string& sql, int64_t otherwise = 0);

}  // namespace desk
