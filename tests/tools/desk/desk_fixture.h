// What the desk's tests share: the command run in this process, the engine under test
// (SQLite always; PostgreSQL where VELMORA_DESK_PG names a server), and a desk of
// its own for each test.
#pragma once

#include <string>
#include <vector>

namespace desktest {

struct Outcome {
    int status{};
    std::string out{};
    std::string err{};
};

// Runs velmora-desk with these arguments in this process.
Outcome RunDesk(const std::vector<std::string>& arguments);

// The engines a test runs on.
inline const char* const kEngines[] = {"sqlite", "postgresql"};

// A desk of its own for the running test on `engine`: an SQLite file in the current
// folder, or a schema of its own on the PostgreSQL server (dropped first where it
// is left from an earlier run). Empty where the engine is not at hand.
std::string FreshDesk(const std::string& engine, const std::string& name);

// The server's URL for the tests, empty where none is given.
std::string PostgresUrl();

// A file's bytes.
std::string FileText(const std::string& path);

}  // namespace desktest
