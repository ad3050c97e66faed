#pragma once
// What the store tests ask of a data.db file directly, past the app's own code.

#include <sqlite3.h>

#include <string>

namespace pacelink::testing {

// SQLite's integrity check of the file, read-only: "ok", or its findings run together.
inline std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string verdict;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "";
            return 0;
        },
        &verdict, nullptr);
    sqlite3_close(db);
    return verdict;
}

}  // namespace pacelink::testing
