// The pacelink-export executable: lists the saved workouts of a documents folder, or writes
// one of them as a FIT or TCX file. It opens the folder's data.db read-only and never
// changes, moves or removes it. It ends with 0 on success, kFailed when the store or the
// record cannot be read or the file cannot be written (one line on stderr says why), and
// kUsageError for a bad command line. Lines of a trace that cannot be read are skipped
// with a warning on stderr; the rest of the workout is exported.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/exporter/HistoryFile.h"
#include "app/exporter/WorkoutExport.h"
#include "app/plugins/i18n.h"
#include "exportcli/AtomicFile.h"
#include "exportcli/RecordList.h"
#include "headless/CommandLine.h"

namespace {

namespace fs = std::filesystem;
using namespace pacelink;

constexpr const char* kProgram = "pacelink-export";
// Differs from driver::kUsageError, which is 2, so that a script can tell a failed run from a
// wrong command line.
constexpr int kFailed = 1;

// Printed exactly as it stands here. The rules it states are checked by hand in parseOptions, so a
// change to an option has to be made in both places.
constexpr const char* kHelp = R"(Usage: pacelink-export --documents DIR --list [--user ID|current]
       pacelink-export --documents DIR --id N [--format fit|tcx] --out FILE

Lists the saved workouts of the store DIR/data.db, or writes one of them as a FIT activity
file or a TCX document for other training services. The store is only read.

  --documents DIR     the folder that holds data.db (the app's documents folder)
  --list              prints every record: id, date, program, device, time, distance, user
  --user ID|current   lists only the records of that user, or of the app's current user
  --id N              the record to export, as --list shows it
  --format fit|tcx    the file's format; taken from the ending of --out when not given
  --out FILE          where the file is written; an existing file is replaced whole
  --help, --version
)";

enum class Format { Fit, Tcx };

// Once parseOptions has returned this, documents is not empty and exactly one of list and id is
// set. With an id, format and out are set as well, which is why exportRecord reads them without a
// test.
struct Options {
    std::string documents;
    bool list = false;
    // Kept as text, "current" or a number, because the current user is known only after the store
    // has been opened.
    std::optional<std::string> user;
    std::optional<std::int64_t> id;
    std::optional<Format> format;
    std::string out;
};

// Takes the whole text or nothing. "12x" is refused because the parsing stops before its end, "-3"
// and "0" because they are below 1, and a number too big for 64 bits because from_chars reports an
// error.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

// Exact and in small letters only: "FIT" names no format, whether it comes from --format or from a
// file's ending.
std::optional<Format> formatNamed(const std::string& name) {
    if (name == "fit") return Format::Fit;
    if (name == "tcx") return Format::Tcx;
    return std::nullopt;
}

// The options, or nothing with the reason in `problem`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& problem) {
    using driver::badValue;
    Options options;
    // An option given twice keeps its last value: --id 3 --id 5 exports record 5.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps the loop's own index, so that the value is not read as an option on the next turn.
        // Whatever follows is taken, even a word that starts with dashes.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        // Checked before a value is taken, so that a misspelt option at the end of the line is
        // called unknown and not short of a value.
        if (arg != "--documents" && arg != "--user" && arg != "--id" && arg != "--format" && arg != "--out") {
            problem = driver::unknownOption(arg);
            return std::nullopt;
        }
        const auto given = value();
        if (!given) {
            problem = driver::missingValue(arg);
            return std::nullopt;
        }
        if (arg == "--documents") {
            options.documents = *given;
        } else if (arg == "--user") {
            if (*given != "current" && !wholeNumber(*given)) {
                problem = badValue(arg, *given, "wants a user id or current");
                return std::nullopt;
            }
            options.user = *given;
        } else if (arg == "--id") {
            options.id = wholeNumber(*given);
            if (!options.id) {
                problem = badValue(arg, *given, "wants a record id, a whole number from 1");
                return std::nullopt;
            }
        } else if (arg == "--format") {
            options.format = formatNamed(*given);
            if (!options.format) {
                problem = badValue(arg, *given, "wants fit or tcx");
                return std::nullopt;
            }
        } else {
            options.out = *given;
        }
    }
    // The rules that span several options wait until all are read, so their order on the line does
    // not matter. The first broken rule is the one reported. An empty --documents or --out counts
    // as not given.
    if (options.documents.empty()) {
        problem = "--documents DIR is needed";
    } else if (options.list == options.id.has_value()) {
        // Equal means that both were given or neither was.
        problem = "give either --list or --id N";
    } else if (options.list && !options.out.empty()) {
        problem = "--out goes with --id, not with --list";
    } else if (options.id && options.out.empty()) {
        problem = "--id needs --out FILE";
    } else if (options.id && options.user) {
        problem = "--user goes with --list, not with --id";
    } else if (options.id && !options.format) {
        // "run.tcx" has the extension ".tcx" and gives "tcx". A name without an ending leaves an
        // empty string, which names no format, so --format is then required.
        std::string ending = fs::path(options.out).extension().string();
        if (!ending.empty()) ending.erase(0, 1);  // the dot
        options.format = formatNamed(ending);
        if (!options.format)
            problem = badValue("--out", options.out, "does not end in .fit or .tcx; give --format");
    }
    if (!problem.empty()) return std::nullopt;
    return options;
}

int failure(const std::string& problem) {
    // The problem may quote a path or text from the store. A line break in it becomes "?" as well,
    // which keeps the message to one line.
    std::cerr << kProgram << ": " << exportcli::printable(problem) << "\n";
    return kFailed;
}

// A log for the string table's notes, which a command-line user has no use for.
class SilentLog : public ports::Log {
public:
    void record(ports::LogLevel, const std::string&) override {}
};

int listRecords(exporter::HistoryFile& store, const Options& options) {
    std::optional<std::int64_t> user;
    // An option that was not given compares unequal to any text, so it falls through both branches
    // and leaves user empty, which lists the records of every user.
    if (options.user == "current") {
        user = store.currentUserId();
        if (!user) return failure("the store names no current user");
    } else if (options.user) {
        // Cannot come out empty here, because parseOptions has refused anything but "current" and
        // whole numbers.
        user = wholeNumber(*options.user);
    }
    std::string problem;
    const auto rows = store.records(user, problem);
    if (!problem.empty()) return failure("the records cannot be read: " + problem);
    // A store without matching records is an answer and not a failure, so the exit status stays 0.
    if (rows.empty()) {
        std::cout << "no saved workouts" << (user ? " of user " + std::to_string(*user) : std::string())
                  << "\n";
        return 0;
    }
    // Declared before the string table that is given it, and so destroyed after it.
    SilentLog log;
    const plugins::I18n english("en_US", "en", log);
    std::cout << exportcli::recordList(rows, store.nicknames(), english);
    return 0;
}

int exportRecord(exporter::HistoryFile& store, const fs::path& storePath, const Options& options) {
    // Comes before any reading or writing, because writeWholeFile renames its result over the
    // destination and would put the export in the database's place.
    if (exporter::replacesTheStore(options.out, storePath))
        return failure(options.out + " is the store itself: choose another --out");
    std::string problem;
    const auto row = store.record(*options.id, problem);
    // An empty problem means that the store was read and holds no such id; a text means that the
    // reading itself failed.
    if (!row) {
        return failure(problem.empty()
                           ? "no record " + std::to_string(*options.id) + " (see --list)"
                           : "record " + std::to_string(*options.id) + " cannot be read: " + problem);
    }
    const auto workout = exporter::readWorkout(*row, &problem);
    if (!workout) return failure(problem + ": nothing to export");
    // Warnings do not stop the export or change the exit status. They go to stderr, apart from
    // anything on stdout.
    for (const std::string& warning : workout->warnings)
        std::cerr << kProgram << ": warning: record " << row->id << ": " << exportcli::printable(warning)
                  << "\n";
    // The whole file is built in memory first, so the destination is not touched until the data is
    // complete.
    const std::string data =
        *options.format == Format::Fit ? exporter::fitBytes(*workout) : exporter::tcxText(*workout);
    problem = exportcli::writeWholeFile(options.out, data);
    if (!problem.empty()) return failure(options.out + " was not written: " + problem);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for before the options are parsed, so --help answers even on a line that is otherwise
    // wrong, wherever it stands.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << kProgram << " " << PACELINK_VERSION << "\n";
            return 0;
        }
    }
    std::string problem;
    const auto options = parseOptions(args, problem);
    if (!options) return driver::usageError(kProgram, problem);

    const fs::path path = fs::path(options->documents) / plugins::Database::kFileName;
    std::error_code error;
    // With an error code, a folder that cannot be read gives false here instead of an exception. A
    // directory of that name is refused too.
    if (!fs::is_regular_file(path, error)) return failure("no store at " + path.string());
    fs::path log = path;
    // Appends to the file name itself, as in "data.db-wal"; the / operator would make a path
    // inside data.db.
    log += "-wal";
    const auto wal =
        fs::exists(log, error) ? exporter::WriteAheadLog::Present : exporter::WriteAheadLog::Absent;
    auto store = exporter::HistoryFile::open(path.string(), wal, problem);
    if (!store) return failure(problem);
    // parseOptions lets exactly one of the two through, so a line without --list has an id.
    return options->list ? listRecords(*store, *options) : exportRecord(*store, path, *options);
}
