/*
 * Wraps one SQLite statement from preparation to release. The constructor prepares the SQL,
 * records the column names and binds the parameters; step then moves through the rows, and the
 * readers take values from the current row, so they belong after a step that returned Row. Errors
 * are not thrown: they are kept as a text and a result code, which the caller has to look at. The
 * readers by column name convert to the type asked for, while value keeps the type SQLite stored.
 */
#include "app/plugins/SqliteStatement.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/link/Hex.h"

namespace pacelink::plugins {

namespace {

// The result is a view into the argument, so it lives no longer than that text; blank text gives
// an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::int64_t fromReal(double value) {
    // Outside this range llround has no defined result.
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(value) || value > kLimit || value < -kLimit) return 0;
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<std::int64_t>(std::llround(value));
}

// The whole text has to be a number. "42" is taken by the first attempt; "2.6" stops that one at
// the point and goes through the second, giving 3; "12 kg" fails both and gives 0. Trying integers
// first keeps large values exact, which a double could not.
std::int64_t fromText(std::string_view text) {
    text = trimmed(text);
    std::int64_t whole = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size()) return whole;
    double real = 0;
    auto [realEnd, realError] = std::from_chars(text.data(), text.data() + text.size(), real);
    if (realError == std::errc() && realEnd == text.data() + text.size()) return fromReal(real);
    return 0;
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& params)
    : db_(db) {
    if (db_ == nullptr) {
        error_ = "the store is not open";
        resultCode_ = SQLITE_MISUSE;
        return;
    }
    const int prepared = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (prepared != SQLITE_OK) {
        // The message is fetched before the statement is released, since later calls on the
        // connection may replace it.
        fail(prepared);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return;
    }
    // SQLite reports success but gives no statement when the SQL is blank or holds only a comment.
    if (stmt_ == nullptr) {
        error_ = "the statement is empty";
        resultCode_ = SQLITE_MISUSE;
        return;
    }
    for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        columns_.emplace_back(name != nullptr ? name : "", i);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers its parameters from 1, the vector from 0.
        const int position = static_cast<int>(i) + 1;
        int bound = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
            bound = sqlite3_bind_int64(stmt_, position, *number);
        } else if (const auto* text = std::get_if<std::string>(&params[i])) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the parameters need not outlive the
            // constructor.
            bound = sqlite3_bind_text64(stmt_, position, text->data(), text->size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8);
        } else {
            bound = sqlite3_bind_null(stmt_, position);
        }
        if (bound != SQLITE_OK) {
            fail(bound);
            return;
        }
    }
}

SqliteStatement::~SqliteStatement() {
    // Finalizing a null statement does nothing, so this also suits a constructor that stopped
    // early.
    sqlite3_finalize(stmt_);
}

SqliteStatement::Step SqliteStatement::step() {
    if (!prepared()) return Step::Failed;
    const int stepped = sqlite3_step(stmt_);
    if (stepped == SQLITE_ROW) return Step::Row;
    if (stepped == SQLITE_DONE) return Step::Done;
    fail(stepped);
    return Step::Failed;
}

void SqliteStatement::fail(int code) {
    // The low byte is the primary result code: the extended code 2067 for a unique constraint
    // becomes 19, the general constraint code.
    resultCode_ = code & 0xff;
    const char* message = sqlite3_errmsg(db_);
    // The connection's message is preferred as the more specific one; the general text for the
    // code fills in when it is empty.
    error_ = message != nullptr && *message != '\0' ? message : sqlite3_errstr(code);
}

// Names are compared exactly, including case, and the first of two equal names wins, as a join may
// produce.
int SqliteStatement::indexOf(std::string_view column) const {
    for (const auto& [name, index] : columns_) {
        if (name == column) return index;
    }
    return -1;
}

// An unknown column, NULL and a blob all read as 0, so the caller cannot tell them from a stored
// 0.
std::int64_t SqliteStatement::integer(std::string_view column) const {
    const int index = indexOf(column);
    if (index < 0 || stmt_ == nullptr) return 0;
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(stmt_, index);
        case SQLITE_FLOAT:
            return fromReal(sqlite3_column_double(stmt_, index));
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            // The size is asked for after the text, because fetching the text may convert the
            // value and change its length.
            const int size = sqlite3_column_bytes(stmt_, index);
            return bytes != nullptr ? fromText(std::string_view(bytes, static_cast<std::size_t>(size))) : 0;
        }
        default:
            return 0;
    }
}

std::string SqliteStatement::text(std::string_view column) const {
    const int index = indexOf(column);
    if (index < 0 || stmt_ == nullptr || sqlite3_column_type(stmt_, index) == SQLITE_NULL) return {};
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    const int size = sqlite3_column_bytes(stmt_, index);
    // Building the string from the size keeps any zero bytes inside the text.
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

int SqliteStatement::columnCount() const {
    return static_cast<int>(columns_.size());
}

std::string SqliteStatement::columnName(int index) const {
    return index >= 0 && index < columnCount() ? columns_[static_cast<std::size_t>(index)].first
                                               : std::string();
}

nlohmann::ordered_json SqliteStatement::value(int index) const {
    if (stmt_ == nullptr || index < 0 || index >= columnCount()) return nullptr;
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(stmt_, index);
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            if (bytes == nullptr) return std::string();
            return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
            // A blob is wrapped in an object so that its hex digits cannot be mistaken for a text
            // value.
            return nlohmann::ordered_json{{"blob", link::toHex({bytes, size})}};
        }
        default:
            return nullptr;
    }
}

}  // namespace pacelink::plugins
