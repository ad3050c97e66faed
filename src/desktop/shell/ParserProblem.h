#pragma once
// How the Qt programs read their command lines alike, worded as every Pacelink program
// words it (see headless/CommandLine.h).

#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

namespace pacelink::desktop {

// The one-line problem of a command line that Qt's parser refused: the first unknown
// option, or the option that lacks its value. Qt's own error text names the option in its
// own words.
std::string parserProblem(const QCommandLineParser& parser, const QStringList& arguments);

// Adds -h/--help and --version, which every program lists first.
void addHelpAndVersion(QCommandLineParser& parser);

// Parses the command line before any application object exists, which would want a
// platform, so that help and a wrong flag print nothing else. Answers --help and --version
// on stdout, and a refused option or a stray argument with a usage error. Gives the exit
// status when the program ends here, or nothing when it goes on.
std::optional<int> parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    std::string_view program);

}  // namespace pacelink::desktop
