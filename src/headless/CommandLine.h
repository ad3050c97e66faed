#pragma once
// What every Pacelink program shares on its command line: the wording of a usage error,
// its exit status, and the resource folder found from the program's own location.
//
// A usage error is one line on stderr that names the program, the option and the value,
// and the program then ends with kUsageError before it opens a window, a socket or a
// file. Keeping the wording here makes pacelink, pacelink-headless and pacelink-sim read
// alike to a user and to a script that checks them.

#include <optional>
#include <string>
#include <string_view>

namespace pacelink::driver {

// The exit statuses of the programs: a script command failed; the command line was wrong.
inline constexpr int kScriptFailed = 1;
inline constexpr int kUsageError = 2;

std::string unknownOption(std::string_view option);
std::string missingValue(std::string_view option);
// "--OPTION "VALUE": WANTED", such as --units "furlongs": wants metric or imperial.
std::string badValue(std::string_view option, std::string_view value, std::string_view wanted);

// Writes "PROGRAM: PROBLEM (see --help)" to stderr and returns kUsageError.
int usageError(std::string_view program, std::string_view problem);

// The folder of the running executable, read from /proc/self/exe; empty when unknown.
std::string executableDir();
// The resource folder that belongs to an executable in `executableDir`: share/pacelink
// beside its bin folder when installed, else the build tree's assembled resources (the
// executables live two levels below the build folder). Nothing when neither exists, so
// that no path of the machine that built it is ever taken for granted.
std::optional<std::string> resourceDirBeside(const std::string& executableDir);

}  // namespace pacelink::driver
