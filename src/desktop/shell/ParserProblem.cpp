#include "desktop/shell/ParserProblem.h"

#include "headless/CommandLine.h"

namespace pacelink::desktop {

std::string parserProblem(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return driver::unknownOption((name.size() == 1 ? "-" : "--") + name.toStdString());
    }
    // Qt names the option that lacks its value in quotes, as it was written.
    for (const QString& argument : arguments) {
        if (argument.startsWith('-') && parser.errorText().contains("'" + argument + "'")) {
            return driver::missingValue(argument.toStdString());
        }
    }
    return parser.errorText().toStdString();
}

}  // namespace pacelink::desktop
