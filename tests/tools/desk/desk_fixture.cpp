// What the desk's tests share (see desk_fixture.h).
#include "desk_fixture.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "check_fixture.h"
#include "tools/desk/desk_command.h"

namespace desktest {

// Runs the command with its output captured and prepares an empty desk for a test on either
// engine. FreshDesk gives back what a test passes to --db, a file path or a server URL, and builds
// the latter on PostgresUrl. An empty result means that the engine can't be used here, and a test
// must check for it before loading. Call it before the first load, since it removes what an
// earlier run left.
Outcome RunDesk(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int status = desk::RunDeskCommand(arguments, out, err);
    return {status, checktest::ReadAll(out), checktest::ReadAll(err)};
}

std::string PostgresUrl() {
    const char* url = std::getenv("VELMORA_DESK_PG");
    return url != nullptr ? url : "";
}

std::string FreshDesk(const std::string& engine, const std::string& name) {
    if (engine == "sqlite") {
        const std::string path = name + ".sqlite";
        std::filesystem::remove(path);
        return path;
    }
    const std::string url = PostgresUrl();
    if (url.empty()) return "";
    // A schema named after the test (letters and digits only), the desk's search path.
    std::string schema = "t_";
    // "DeskExportsSameBytes" becomes t_deskexportssamebytes. The cast is needed because isalnum is
    // undefined for negative char values.
    for (char c : name)
        schema += std::isalnum(static_cast<unsigned char>(c)) != 0 ? static_cast<char>(std::tolower(c)) : '_';
    // PostgreSQL cuts identifiers at 63 bytes by default, so the name is cut here first. Test
    // names that share their first 58 characters would share a schema.
    schema = schema.substr(0, 60);
    PGconn* connection = PQconnectdb(url.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        PQfinish(connection);
        return "";
    }
    const std::string sql = "SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + schema +
                            " CASCADE; CREATE SCHEMA " + schema;
    PQclear(PQexec(connection, sql.c_str()));
    PQfinish(connection);
    // The option joins a query that the URL already has, or starts one. Its own equals sign is
    // written %3D because libpq refuses a second bare one within a parameter.
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace desktest
