#pragma once

#include <QString>

namespace lorvik::library::sql {
class Database;
}

namespace lorvik::library {

// The library's schema, as a list of numbered migrations. The file's `PRAGMA user_version` is the
// number of the last step it has run; opening runs the steps after it, each once and in its own
// transaction, so a file of any earlier version becomes the current one.
namespace schema {

// The version a file has after every step: the number of steps.
int currentVersion();
// The text of step number (1-based), for tests that make a file of an earlier version.
const char *migration(int number);

// Runs the steps from the file's version up to target (by default all of them); false with the
// failing step's error in the connection when one fails, the file then staying at the last
// version that completed. A file newer than this program's schema is left alone (false).
[[nodiscard]] bool migrate(sql::Database &db, int target = currentVersion());

// Set on every file the library makes, so that another program's SQLite file at the path is
// told apart from a library: 'LORV'.
constexpr int ApplicationId = 0x4C4F5256;

} // namespace schema
} // namespace lorvik::library
