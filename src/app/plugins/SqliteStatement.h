#pragma once
// One prepared SQLite statement with its parameters bound, owned for the length of a call.
// The statement is prepared and bound when it is made, finalised when it is destroyed, and
// never outlives the connection it was made on. It runs on the caller's thread (the event
// thread) and throws nothing: a failure to prepare, bind or step is kept as SQLite's own
// message for the caller to log.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pacelink::plugins {

// A bound value. Its alternative is the storage class that the value gets in the file.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

class SqliteStatement {
public:
    enum class Step { Row, Done, Failed };

    SqliteStatement(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& params);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Advances to the next result row. After Failed, `error` and `resultCode` tell why.
    Step step();
    // False when preparing or binding failed; stepping such a statement fails at once.
    bool prepared() const { return stmt_ != nullptr && resultCode_ == SQLITE_OK; }
    const std::string& error() const { return error_; }
    // The primary result code of the last failure (SQLITE_NOTADB, SQLITE_CORRUPT...), or
    // SQLITE_OK.
    int resultCode() const { return resultCode_; }

    // Values of the current row by column name. A value of another storage class is
    // converted: the text "3" or the real 3.0 reads as the integer 3, a number reads as its
    // decimal text, and NULL, an unknown column or an unparseable text read as 0 or "".
    std::int64_t integer(std::string_view column) const;
    std::string text(std::string_view column) const;

    int columnCount() const;
    std::string columnName(int index) const;
    // The value at `index` keeping its storage class: null, integer, real or text. A blob
    // becomes {"blob": hex text}.
    nlohmann::ordered_json value(int index) const;

private:
    int indexOf(std::string_view column) const;
    void fail(int code);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::pair<std::string, int>> columns_;
    std::string error_;
    int resultCode_ = SQLITE_OK;
};

}  // namespace pacelink::plugins
