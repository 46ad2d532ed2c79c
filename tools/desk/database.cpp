// The desk's two engines behind one interface (see database.h).
#include "tools/desk/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace desk {

namespace {

// ---- SQLite ----

class SqliteStatement : public Statement {
  public:
    // On a failed prepare SQLite leaves the handle null, so the throw from this constructor, which
    // skips the destructor, leaks no statement.
    SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) !=
            SQLITE_OK)
            Fail("cannot prepare a statement");
    }
    // Has to run before the connection closes, because sqlite3_close refuses a connection that
    // still has unfinalized statements.
    ~SqliteStatement() override { sqlite3_finalize(statement_); }
    void Bind(int index, int64_t value) override { Check(sqlite3_bind_int64(statement_, index, value)); }
    void Bind(int index, const std::string& value) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be a
        // temporary that is gone by the time Step() runs.
        Check(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    void BindNull(int index) override { Check(sqlite3_bind_null(statement_, index)); }
    bool Step() override {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        // Whatever is neither a row nor the end lands here, such as a broken constraint or a lock
        // still held when the busy timeout runs out.
        Fail("cannot run a statement");
    }
    bool IsNull(int column) override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    int64_t Int(int column) override { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) override {
        // The text is fetched before its length because this call may convert the value, and
        // sqlite3_column_bytes then counts the converted form. NULL comes back as a null pointer
        // and is read as an empty string; IsNull() tells the two apart.
        const unsigned char* text = sqlite3_column_text(statement_, column);
        if (text == nullptr) return {};
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }
    void Reset() override {
        sqlite3_reset(statement_);
        // sqlite3_reset keeps the old bindings, so they are cleared separately; a parameter left
        // unbound in the next run is then NULL and not the previous run's value.
        sqlite3_clear_bindings(statement_);
    }

  private:
    void Check(int result) {
        if (result != SQLITE_OK) Fail("cannot bind a value");
    }
    [[noreturn]] void Fail(const char* what) {
        // The message belongs to the connection's latest failed call, so it has to be read before
        // another call on the same connection.
        throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Bulk insertion for SQLite is one prepared INSERT run again for each row, so rows are in the
// table as soon as EndRow() returns.
class SqliteBulk : public BulkInsert {
  public:
    // Table "t" with columns "a" and "b" gives "INSERT INTO t (a, b) VALUES (?, ?)". Names cannot
    // be parameters and are pasted in unquoted, so they must be valid identifiers as given.
    SqliteBulk(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) {
        std::string sql = "INSERT INTO " + table + " (";
        std::string marks;
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i == 0 ? "" : ", ") + columns[i];
            marks += i == 0 ? "?" : ", ?";
        }
        statement_ = std::make_unique<SqliteStatement>(db, sql + ") VALUES (" + marks + ")");
    }
    // at_ counts the values bound so far in this row; raising it first turns 0 into 1, the index
    // of SQLite's first parameter.
    void Int(int64_t value) override { statement_->Bind(++at_, value); }
    void Text(const std::string& value) override { statement_->Bind(++at_, value); }
    void Null() override { statement_->BindNull(++at_); }
    void EndRow() override {
        statement_->Step();
        // Without the reset the next row's binds would be refused, since SQLite takes no new value
        // for a statement that has been stepped and not reset.
        statement_->Reset();
        at_ = 0;
    }
    // Nothing is buffered here, so there is nothing left to send.
    void Finish() override {}

  private:
    std::unique_ptr<SqliteStatement> statement_;
    int at_ = 0;
};

class Sqlite : public Database {
  public:
    Sqlite(const std::string& path, bool writing) {
        const int opened = sqlite3_open_v2(
            path.c_str(), &db_, writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY,
            nullptr);
        if (opened != SQLITE_OK) {
            // A failed open usually still yields a handle that holds the message. The text is
            // copied before the handle is closed, and the close is done here because the
            // destructor does not run for a constructor that throws.
            const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError(path + ": cannot be opened: " + message);
        }
        sqlite3_extended_result_codes(db_, 1);
        // A second loader waits for the first one's transaction rather than failing.
        sqlite3_busy_timeout(db_, 600000);
        // Reading the schema tells a file that is not a database at all.
        Execute("PRAGMA foreign_keys = ON");
        // sqlite3_open_v2 succeeds without reading the file's contents, so this first real read is
        // what brings a bad file to light while the desk is being opened.
        QueryInt(*this, "SELECT count(*) FROM sqlite_master");
    }
    ~Sqlite() override { sqlite3_close(db_); }
    const char* Engine() const override { return "sqlite"; }
    void Execute(const std::string& sql) override {
        char* error = nullptr;
        // The error text is allocated by SQLite and must go back through sqlite3_free; it is
        // copied into a string first.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw DatabaseError(message);
        }
    }
    std::unique_ptr<Statement> Prepare(const std::string& sql) override {
        return std::make_unique<SqliteStatement>(db_, sql);
    }
    std::unique_ptr<BulkInsert> Bulk(const std::string& table,
                                     const std::vector<std::string>& columns) override {
        return std::make_unique<SqliteBulk>(db_, table, columns);
    }
    // IMMEDIATE takes the write lock at the start, so the wait for another loader happens here and
    // not at the first write in the middle of the transaction.
    void BeginWriting() override { Execute("BEGIN IMMEDIATE"); }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() override {
        // Autocommit is off (0) only inside a transaction. SQLite ends the transaction itself on
        // some errors, and a ROLLBACK after that would be an error of its own. The result is
        // ignored to keep the promise not to throw.
        if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool HasTable(const std::string& name) override {
        auto statement = Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        statement->Bind(1, name);
        return statement->Step() && statement->Int(0) > 0;
    }
    std::vector<std::string> Tables() override {
        std::vector<std::string> names;
        // Names of tables and views alike, the desk's own included, in name order.
        auto statement =
            Prepare("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name");
        while (statement->Step()) names.push_back(statement->Text(0));
        return names;
    }

  private:
    sqlite3* db_ = nullptr;
};

// ---- PostgreSQL ----

// SQL with ? placeholders as PostgreSQL writes them: $1, $2, ...
std::string Numbered(const std::string& sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Quotes are not looked at: a question mark
    // inside a string literal would be numbered too, so the SQL must use it for placeholders
    // alone.
    std::string out;
    int next = 0;
    for (char c : sql) {
        if (c == '?') {
            out += "$" + std::to_string(++next);
        } else {
            out += c;
        }
    }
    return out;
}

// libpq allocates results itself, so they are released with PQclear and not with delete.
struct ResultCloser {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

// Prefers the result's own message, as the connection's may belong to a later call, and falls back
// to the connection where there is no result or its text is empty. libpq ends messages with a line
// feed, which is trimmed so that the text can stand inside a longer line.
std::string ErrorOf(PGconn* connection, const PGresult* result) {
    const char* message = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    std::string text = message != nullptr && *message != '\0' ? message : PQerrorMessage(connection);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Parameters are gathered here and sent with the first Step(), which fetches the whole result into
// memory; later steps just move row_ along. Since no rows stay pending on the connection, other
// statements may run while this one is being read.
class PostgresStatement : public Statement {
  public:
    // A statement that the session has prepared under `name`.
    PostgresStatement(PGconn* connection, std::string name)
        : connection_(connection), name_(std::move(name)) {}
    void Bind(int index, int64_t value) override { Slot(index) = std::to_string(value); }
    void Bind(int index, const std::string& value) override { Slot(index) = value; }
    void BindNull(int index) override { Slot(index).reset(); }
    bool Step() override {
        // An empty result_ means not yet run. Values bound after the first Step() therefore take
        // effect only once Reset() has dropped the result.
        if (!result_) {
            // The pointers lead into parameters_, which must stay unchanged until the call below
            // returns; a null pointer is sent as SQL NULL.
            std::vector<const char*> values;
            for (const auto& parameter : parameters_)
                values.push_back(parameter ? parameter->c_str() : nullptr);
            result_.reset(PQexecPrepared(connection_, name_.c_str(), static_cast<int>(values.size()),
                                         values.data(), nullptr, nullptr, 0));
            const ExecStatusType status = PQresultStatus(result_.get());
            // A query answers with TUPLES_OK, an INSERT or UPDATE without rows with COMMAND_OK;
            // both are success.
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                const std::string message = ErrorOf(connection_, result_.get());
                // Dropped so that a failed run does not pass for a finished one; the message has
                // been copied out of it already.
                result_.reset();
                throw DatabaseError("cannot run a statement: " + message);
            }
            row_ = -1;
        }
        // With two rows, row_ goes 0, 1, 2 and the third call returns false. A command without
        // rows has a count of 0 and returns false at once.
        return ++row_ < PQntuples(result_.get());
    }
    bool IsNull(int column) override { return PQgetisnull(result_.get(), row_, column) != 0; }
    int64_t Int(int column) override {
        // Results arrive in text format. NULL has an empty text and reads as 0, the same as in
        // SQLite.
        return std::strtoll(PQgetvalue(result_.get(), row_, column), nullptr, 10);
    }
    std::string Text(int column) override {
        return std::string(PQgetvalue(result_.get(), row_, column),
                           static_cast<size_t>(PQgetlength(result_.get(), row_, column)));
    }
    void Reset() override {
        result_.reset();
        // The slots keep their number but become NULL, matching what the SQLite statement does on
        // Reset().
        for (auto& parameter : parameters_) parameter.reset();
    }

  private:
    // Grows the list to the highest index bound, which counts from 1. Binding 3 first makes three
    // slots, with 1 and 2 NULL until they are bound.
    std::optional<std::string>& Slot(int index) {
        if (parameters_.size() < static_cast<size_t>(index)) parameters_.resize(static_cast<size_t>(index));
        return parameters_[static_cast<size_t>(index - 1)];
    }
    PGconn* connection_;
    std::string name_;
    std::vector<std::optional<std::string>> parameters_;
    Result result_;
    int row_ = -1;
};

// COPY ... FROM STDIN in the text format: values separated by tabs, \N for NULL, the
// backslash, tab, line feed and carriage return escaped.
class PostgresBulk : public BulkInsert {
  public:
    // From here until Finish() or the destructor the connection is in copy mode and cannot run
    // another statement.
    PostgresBulk(PGconn* connection, const std::string& table, const std::vector<std::string>& columns)
        : connection_(connection) {
        std::string sql = "COPY " + table + " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i == 0 ? "" : ", ") + columns[i];
        sql += ") FROM STDIN";
        Result started(PQexec(connection, sql.c_str()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN)
            throw DatabaseError("cannot start a copy: " + ErrorOf(connection, started.get()));
        // The size is checked after a whole row, so the buffer can pass kFlushAt by up to a row;
        // the extra 4096 bytes spare a reallocation for ordinary rows.
        buffer_.reserve(kFlushAt + 4096);
    }
    ~PostgresBulk() override {
        // Ending with a message makes the server fail the copy, so a bulk left without Finish()
        // adds no rows. The enclosing transaction is then in error and has to be rolled back.
        if (!finished_) PQputCopyEnd(connection_, "abandoned");
        if (!finished_) Drain();
    }
    void Int(int64_t value) override {
        Separate();
        buffer_ += std::to_string(value);
    }
    void Text(const std::string& value) override {
        Separate();
        // Unescaped, a tab would start a new column and a line feed a new row. Doubling the
        // backslash also keeps a text made of a backslash and N from being read as NULL.
        for (char c : value) {
            switch (c) {
                case '\\':
                    buffer_ += "\\\\";
                    break;
                case '\t':
                    buffer_ += "\\t";
                    break;
                case '\n':
                    buffer_ += "\\n";
                    break;
                case '\r':
                    buffer_ += "\\r";
                    break;
                default:
                    buffer_ += c;
            }
        }
    }
    void Null() override {
        Separate();
        buffer_ += "\\N";
    }
    void EndRow() override {
        buffer_ += '\n';
        first_ = true;
        if (buffer_.size() >= kFlushAt) Flush();
    }
    void Finish() override {
        Flush();
        // Set after the flush and before the end is sent: if the flush throws, the destructor
        // still abandons the copy, and if a later step throws, it does not end the copy twice.
        finished_ = true;
        if (PQputCopyEnd(connection_, nullptr) != 1)
            throw DatabaseError("cannot end a copy: " + ErrorOf(connection_, nullptr));
        // Errors in the rows themselves, such as a broken constraint, are reported by the server
        // after the end of the copy, so success is known only here.
        const std::string error = Drain();
        if (!error.empty()) throw DatabaseError("cannot copy the rows: " + error);
    }

  private:
    static constexpr size_t kFlushAt = 1 << 16;
    void Separate() {
        if (!first_) buffer_ += '\t';
        first_ = false;
    }
    void Flush() {
        if (buffer_.empty()) return;
        if (PQputCopyData(connection_, buffer_.data(), static_cast<int>(buffer_.size())) != 1)
            throw DatabaseError("cannot copy the rows: " + ErrorOf(connection_, nullptr));
        buffer_.clear();
    }
    // libpq accepts no new command until PQgetResult has returned null, so the loop goes on after
    // an error and keeps the first one.
    std::string Drain() {
        std::string error;
        while (PGresult* result = PQgetResult(connection_)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && error.empty())
                error = ErrorOf(connection_, result);
            PQclear(result);
        }
        return error;
    }
    PGconn* connection_;
    std::string buffer_;
    bool first_ = true;
    bool finished_ = false;
};

// The desk's lock among PostgreSQL sessions, held to the end of a transaction.
constexpr char kWriteLock[] = "SELECT pg_advisory_xact_lock(7270310028)";

class Postgres : public Database {
  public:
    explicit Postgres(const std::string& url) {
        // PQconnectdb returns a connection object even when connecting fails. It holds the reason
        // and must still be given to PQfinish, after the message has been copied.
        connection_ = PQconnectdb(url.c_str());
        if (PQstatus(connection_) != CONNECTION_OK) {
            const std::string message = ErrorOf(connection_, nullptr);
            PQfinish(connection_);
            connection_ = nullptr;
            throw DatabaseError("the PostgreSQL server cannot be reached: " + message);
        }
        Execute("SET client_min_messages = warning");
        // Texts are then exchanged as UTF-8 whatever encoding the database itself uses.
        Execute("SET client_encoding = 'UTF8'");
    }
    ~Postgres() override { PQfinish(connection_); }
    const char* Engine() const override { return "postgresql"; }
    void Execute(const std::string& sql) override {
        Result result(PQexec(connection_, sql.c_str()));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError(ErrorOf(connection_, result.get()));
    }
    // Each text is prepared once per session and kept: the server plans it once, and
    // a statement made again costs no round trip.
    std::unique_ptr<Statement> Prepare(const std::string& sql) override {
        // Looked up by the text as written, with its question marks. The first text becomes
        // desk_1, the second desk_2; a failed prepare stores nothing, so its name stays free.
        // Prepared statements outlive a rollback, so the map stays true to the session.
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            const std::string name = "desk_" + std::to_string(prepared_.size() + 1);
            const std::string text = Numbered(sql);
            Result result(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr));
            if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
                throw DatabaseError("cannot prepare a statement: " + ErrorOf(connection_, result.get()));
            it = prepared_.emplace(sql, name).first;
        }
        // Statements made from the same text share the server's plan but have their own parameters
        // and rows.
        return std::make_unique<PostgresStatement>(connection_, it->second);
    }
    std::unique_ptr<BulkInsert> Bulk(const std::string& table,
                                     const std::vector<std::string>& columns) override {
        return std::make_unique<PostgresBulk>(connection_, table, columns);
    }
    void BeginWriting() override {
        // The transaction has to be open first: the lock lasts as long as its transaction, and
        // without BEGIN it would be gone when the locking statement ended.
        Execute("BEGIN");
        Execute(kWriteLock);
    }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() override {
        // Not idle also covers a transaction that has failed and is waiting for its ROLLBACK. The
        // result is freed unread so that nothing is thrown.
        if (PQtransactionStatus(connection_) != PQTRANS_IDLE) PQclear(PQexec(connection_, "ROLLBACK"));
    }
    bool HasTable(const std::string& name) override {
        auto statement = Prepare(
            "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() AND "
            "table_name = ?");
        statement->Bind(1, name);
        return statement->Step() && statement->Int(0) > 0;
    }
    std::vector<std::string> Tables() override {
        std::vector<std::string> names;
        // This view of the schema lists views as well as tables, so both engines return the same
        // kinds of names.
        auto statement = Prepare(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() ORDER BY "
            "table_name");
        while (statement->Step()) names.push_back(statement->Text(0));
        return names;
    }

  private:
    PGconn* connection_ = nullptr;
    std::map<std::string, std::string> prepared_;  // text: name
};

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& url, bool writing) {
    // rfind with position 0 tests for a prefix. `writing` matters only for an SQLite file, where
    // it decides between creating and read-only opening.
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return std::make_unique<Postgres>(url);
    return std::make_unique<Sqlite>(url, writing);
}

int64_t QueryInt(Database& db, const std::string& sql, int64_t otherwise) {
    auto statement = db.Prepare(sql);
    // The row has to be fetched before its column can be tested, and the short circuit keeps
    // IsNull() from being asked where there is no row.
    if (!statement->Step() || statement->IsNull(0)) return otherwise;
    return statement->Int(0);
}

}  // namespace desk
