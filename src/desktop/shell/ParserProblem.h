#pragma once
// The one-line problem of a command line that Qt's parser refused, worded as every
// Pacelink program words it (see headless/CommandLine.h): the first unknown option, or the
// option that lacks its value. Qt's own error text names the option in its own words.

#include <QCommandLineParser>
#include <QStringList>
#include <string>

namespace pacelink::desktop {

std::string parserProblem(const QCommandLineParser& parser, const QStringList& arguments);

}  // namespace pacelink::desktop
