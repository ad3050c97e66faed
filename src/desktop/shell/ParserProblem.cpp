/*
 * Parses first and judges afterwards: parseCommandLine() answers help, then the version, and only
 * then turns a refused line into a usage error worded by parserProblem(). The parser must have
 * gone through addHelpAndVersion() before, as isSet() knows only the options that were added.
 */
#include "desktop/shell/ParserProblem.h"

#include <iostream>

#include "headless/CommandLine.h"

namespace pacelink::desktop {

std::string parserProblem(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        // Qt gives the name without its dashes, so its length decides: x is shown as -x, colour as
        // --colour.
        return driver::unknownOption((name.size() == 1 ? "-" : "--") + name.toStdString());
    }
    // Qt names the option that lacks its value in quotes, as it was written.
    for (const QString& argument : arguments) {
        // The quotes make the match exact, so --log is not blamed for an error about '--log-dir'.
        if (argument.startsWith('-') && parser.errorText().contains("'" + argument + "'")) {
            return driver::missingValue(argument.toStdString());
        }
    }
    return parser.errorText().toStdString();
}

void addHelpAndVersion(QCommandLineParser& parser) {
    parser.addOptions({QCommandLineOption({"h", "help"}, "Displays this help."),
                       QCommandLineOption("version", "Displays the version.")});
}

std::optional<int> parseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    std::string_view program) {
    // Qt skips the first argument as the program's name, so the list must include it. The result
    // is kept for later because --help is answered even beside a wrong option.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet("help")) {
        // Without an application object Qt's help cannot know the program's name.
        std::cout << parser.helpText().replace("<executable_name>", QString::fromUtf8(program.data(),
                                                                                      program.size()))
                         .toStdString();
        return 0;
    }
    if (parser.isSet("version")) {
        std::cout << program << " " << PACELINK_VERSION << "\n";
        return 0;
    }
    if (!parsed) return driver::usageError(program, parserProblem(parser, arguments));
    if (!parser.positionalArguments().isEmpty()) {
        return driver::usageError(program,
                                  "unexpected argument " + parser.positionalArguments().first().toStdString());
    }
    return std::nullopt;
}

}  // namespace pacelink::desktop
