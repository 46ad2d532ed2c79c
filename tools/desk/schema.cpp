// The desk's schema (see schema.h). The same statements on both engines: BIGINT and
// TEXT columns, no engine's own types, keys chosen by the desk, and every order the
// views and exports need kept as numbers (positions), since the engines' collations
// differ.
#include "tools/desk/schema.h"

#include <algorithm>

namespace desk {

namespace {

// Opens the desk's database and decides from its contents whether it may be used. A database that
// has desk_meta must carry this program's name and exactly the current schema version. One without
// it is filled from the list of statements, but only for a writer and only if it holds no tables
// at all. The two desk_meta rows written at the end of creation are the ones that the next open
// checks, so the names "application" and "schema_version" must stay the same in both places.
constexpr char kApplication[] = "velmora-desk";

// Run from top to bottom, so a table stands before those that reference it (shops, deliveries,
// then the lines) and a view after the views it reads (counted_deliveries, sales, monthly_sales).
// In sales, a line with sign '-' and quantity 3 counts as -3, and a line whose document_seq has no
// row in documents drops out through the join. In stock, the latest position is sought only among
// counted deliveries that have inventory lines, so a later delivery without any does not empty a
// shop's stock. In monthly_sales, a sale_date of 20240315 falls in 2024-03.
constexpr const char* kTables[] = {
    "CREATE TABLE desk_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE shops (shop_id BIGINT PRIMARY KEY, name TEXT NOT NULL UNIQUE, position BIGINT NOT NULL, "
    "jba_number TEXT)",
    "CREATE TABLE deliveries (delivery_id BIGINT PRIMARY KEY, shop_id BIGINT NOT NULL REFERENCES shops "
    "(shop_id), "
    "folder TEXT NOT NULL, position BIGINT NOT NULL, loaded_at TEXT NOT NULL, status TEXT NOT NULL, "
    "sales_month TEXT, unreadable TEXT, jba_number TEXT, options_present BIGINT NOT NULL, "
    "options_complete BIGINT NOT NULL, options_bytes BIGINT, ean_only BIGINT, sales_line_counter BIGINT, "
    "inventory_line_counter BIGINT, options_jba_number TEXT, UNIQUE (shop_id, folder))",
    "CREATE TABLE delivery_files (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), "
    "kind TEXT NOT NULL, name TEXT NOT NULL, unreadable TEXT, bytes BIGINT NOT NULL, data_lines BIGINT NOT "
    "NULL, "
    "first_number BIGINT, last_number BIGINT, first_date TEXT, last_date TEXT, jba_number TEXT, "
    "PRIMARY KEY (delivery_id, kind))",
    "CREATE TABLE file_hashes (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), path TEXT "
    "NOT NULL, "
    "bytes BIGINT NOT NULL, sha256 TEXT NOT NULL, PRIMARY KEY (delivery_id, path))",
    "CREATE TABLE number_runs (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), kind TEXT "
    "NOT NULL, "
    "seq BIGINT NOT NULL, first_number BIGINT NOT NULL, last_number BIGINT NOT NULL, "
    "PRIMARY KEY (delivery_id, kind, seq))",
    "CREATE TABLE documents (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), seq BIGINT NOT "
    "NULL, "
    "shop_id BIGINT NOT NULL, jba_number TEXT NOT NULL, doc_date TEXT NOT NULL, doc_number TEXT NOT NULL, "
    "first_line BIGINT NOT NULL, last_line BIGINT NOT NULL, first_number BIGINT NOT NULL, "
    "last_number BIGINT NOT NULL, PRIMARY KEY (delivery_id, seq))",
    "CREATE INDEX documents_by_key ON documents (shop_id, jba_number, doc_date, doc_number)",
    "CREATE TABLE sales_lines (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), "
    "line_in_file BIGINT NOT NULL, shop_id BIGINT NOT NULL, line_number BIGINT NOT NULL, sale_date TEXT NOT "
    "NULL, "
    "document_number TEXT NOT NULL, document_seq BIGINT NOT NULL, ean TEXT NOT NULL, sign TEXT NOT NULL, "
    "quantity BIGINT NOT NULL, amount BIGINT NOT NULL, jba_number TEXT NOT NULL, year_digit BIGINT NOT NULL, "
    "PRIMARY KEY (delivery_id, line_in_file))",
    "CREATE INDEX sales_lines_by_number ON sales_lines (shop_id, line_number)",
    "CREATE TABLE inventory_lines (delivery_id BIGINT NOT NULL REFERENCES deliveries (delivery_id), "
    "line_in_file BIGINT NOT NULL, shop_id BIGINT NOT NULL, line_number BIGINT NOT NULL, ean TEXT NOT NULL, "
    "stock BIGINT NOT NULL, year_digit BIGINT NOT NULL, jba_number TEXT NOT NULL, stock_date TEXT NOT NULL, "
    "PRIMARY KEY (delivery_id, line_in_file))",
    "CREATE INDEX inventory_lines_by_number ON inventory_lines (shop_id, line_number)",
    "CREATE TABLE findings (shop_id BIGINT NOT NULL REFERENCES shops (shop_id), delivery TEXT NOT NULL, "
    "file_name TEXT NOT NULL, line_in_file BIGINT NOT NULL, code TEXT NOT NULL, seq BIGINT NOT NULL, "
    "column_in_line BIGINT NOT NULL, severity TEXT NOT NULL, origin TEXT NOT NULL, weighs_on TEXT NOT NULL, "
    "report_order BIGINT NOT NULL, fields TEXT NOT NULL, sentence TEXT NOT NULL, "
    "PRIMARY KEY (shop_id, delivery, file_name, line_in_file, code, seq))",
    "CREATE TABLE acceptances (entry TEXT PRIMARY KEY, kind TEXT NOT NULL, jba_number TEXT NOT NULL, "
    "file_name TEXT, first_number BIGINT, last_number BIGINT, doc_date TEXT, doc_number TEXT, "
    "source TEXT NOT NULL)",
    // The deliveries whose lines count: undamaged, or with their damage accepted.
    "CREATE VIEW counted_deliveries AS SELECT * FROM deliveries WHERE status IN ('clean', 'warning', "
    "'accepted')",
    // Each document's first delivery by the order sent, among every delivery and
    // among those that count.
    "CREATE VIEW document_origins AS SELECT s.name AS shop, o.jba_number, o.doc_date, o.doc_number, "
    "d.folder AS first_delivery FROM documents o JOIN deliveries d ON d.delivery_id = o.delivery_id "
    "JOIN shops s ON s.shop_id = o.shop_id WHERE NOT EXISTS (SELECT 1 FROM documents e JOIN deliveries f "
    "ON f.delivery_id = e.delivery_id WHERE e.shop_id = o.shop_id AND e.jba_number = o.jba_number AND "
    "e.doc_date = o.doc_date AND e.doc_number = o.doc_number AND (f.position < d.position OR "
    "(f.position = d.position AND e.seq < o.seq)))",
    // The sales that count: lines of counted deliveries, a document sent again counted
    // from the first counted delivery that brought it; quantity and amount signed.
    "CREATE VIEW sales AS SELECT s.name AS shop, d.folder AS delivery, l.line_number, l.sale_date, "
    "l.document_number, l.ean, CASE WHEN l.sign = '-' THEN -l.quantity ELSE l.quantity END AS quantity, "
    "CASE WHEN l.sign = '-' THEN -l.amount ELSE l.amount END AS amount, l.jba_number, l.year_digit, "
    "s.position AS shop_position, d.position AS delivery_position, l.line_in_file "
    "FROM sales_lines l JOIN counted_deliveries d ON d.delivery_id = l.delivery_id "
    "JOIN shops s ON s.shop_id = l.shop_id JOIN documents o ON o.delivery_id = l.delivery_id AND "
    "o.seq = l.document_seq WHERE NOT EXISTS (SELECT 1 FROM documents e JOIN counted_deliveries f ON "
    "f.delivery_id = e.delivery_id WHERE e.shop_id = o.shop_id AND e.jba_number = o.jba_number AND "
    "e.doc_date = o.doc_date AND e.doc_number = o.doc_number AND f.position < d.position)",
    // The stock lines of counted deliveries, and each shop's latest counted stock.
    "CREATE VIEW inventory AS SELECT s.name AS shop, d.folder AS delivery, l.line_number, l.stock_date, "
    "l.ean, "
    "l.stock, l.jba_number, l.year_digit, s.position AS shop_position, d.position AS delivery_position, "
    "l.line_in_file FROM inventory_lines l JOIN counted_deliveries d ON d.delivery_id = l.delivery_id "
    "JOIN shops s ON s.shop_id = l.shop_id",
    "CREATE VIEW stock AS SELECT i.* FROM inventory i WHERE i.delivery_position = (SELECT max(f.position) "
    "FROM "
    "counted_deliveries f JOIN inventory_lines x ON x.delivery_id = f.delivery_id JOIN shops t ON "
    "t.shop_id = f.shop_id WHERE t.name = i.shop)",
    "CREATE VIEW monthly_sales AS SELECT substr(sale_date, 1, 4) || '-' || substr(sale_date, 5, 2) AS "
    "sales_month, "
    "sum(quantity) AS quantity, sum(amount) AS amount, count(*) AS lines FROM sales "
    "GROUP BY substr(sale_date, 1, 4) || '-' || substr(sale_date, 5, 2)",
};

}  // namespace

// Returns the open database by unique_ptr, so the caller owns it; on any exception the pointer is
// destroyed here and the caller gets nothing. A desk that already exists takes the same checks for
// reading and for writing, and is left unchanged by both.
std::unique_ptr<Database> OpenDesk(const std::string& url, bool writing) {
    std::unique_ptr<Database> db = OpenDatabase(url, writing);
    // Begun before the first look at the tables, so that for a writer the check for an existing
    // desk and the creation of a new one belong to one transaction.
    if (writing) db->BeginWriting();
    try {
        // The presence of desk_meta alone decides between checking an existing desk and creating
        // one; the other tables are not checked one by one.
        if (db->HasTable("desk_meta")) {
            auto meta = db->Prepare("SELECT value FROM desk_meta WHERE name = ?");
            meta->Bind(1, std::string("application"));
            // Step comes first because a desk_meta without an application row gives no text to
            // read; that case is refused just like a wrong name.
            if (!meta->Step() || meta->Text(0) != kApplication)
                throw DatabaseError(
                    "the database is not a velmora-desk's: its desk_meta names another program");
            // The same statement is used for the second name, so it is reset before its parameter
            // is bound again.
            meta->Reset();
            meta->Bind(1, std::string("schema_version"));
            // A missing schema_version row counts as version 0, which the checks below refuse as
            // unknown.
            const int version = meta->Step() ? std::stoi(meta->Text(0)) : 0;
            // With kSchemaVersion at 1, a stored 2 stops here with the advice to use a newer
            // program, a stored 0 stops at the next check, and only 1 passes both. Raising the
            // constant therefore makes every existing desk of a lower version refused, unless a
            // migration is added here.
            if (version > kSchemaVersion) {
                throw DatabaseError("the database has the desk's schema version " + std::to_string(version) +
                                    ", newer than this program's " + std::to_string(kSchemaVersion) +
                                    ": use a newer velmora-desk");
            }
            if (version < kSchemaVersion)
                throw DatabaseError("the database has an unknown schema version " + std::to_string(version));
            // This path has only read, so there is nothing to keep; the rollback ends the
            // transaction begun for a writer, and the caller starts its own.
            db->Rollback();
            return db;
        }
        // Stands before the look at other tables, so a reader gets this message both for an empty
        // database and for one that holds only another program's tables.
        if (!writing) throw DatabaseError("no desk here yet: load a tree into it first");
        // Creation needs a database without a single table: the desk's plain names, such as
        // documents or sales, could otherwise meet those of another program.
        if (!db->Tables().empty()) {
            throw DatabaseError(
                "the database is not a velmora-desk's: it holds other tables and no desk_meta; give the desk "
                "a database of its own");
        }
        // A statement that fails throws past the rest of the list to the catch below, before the
        // desk_meta rows are written.
        for (const char* sql : kTables) db->Execute(sql);
        auto meta = db->Prepare("INSERT INTO desk_meta (name, value) VALUES (?, ?)");
        meta->Bind(1, std::string("application"));
        meta->Bind(2, std::string(kApplication));
        meta->Step();
        // Makes the insert ready for its second row; both parameters are then bound anew.
        meta->Reset();
        meta->Bind(1, std::string("schema_version"));
        meta->Bind(2, std::to_string(kSchemaVersion));
        meta->Step();
        // Comes after both desk_meta rows, since a desk committed without them would be refused at
        // its next opening.
        db->Commit();
    } catch (...) {
        // Reached by the refusals above as well as by failed statements. The bare throw passes on
        // the same exception, with its type and message unchanged.
        db->Rollback();
        throw;
    }
    // Only a newly created desk gets here; an existing one has returned from inside the try block.
    return db;
}

}  // namespace desk
