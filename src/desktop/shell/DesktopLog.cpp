/*
 * Turns each record call into a masked, stamped line for standard error and the optional file, and
 * into the bare masked text for the observer.
 */
#include "desktop/shell/DesktopLog.h"

#include <QDateTime>
#include <iostream>

#include "app/plugins/tools.h"

namespace pacelink::desktop {

const char* levelName(ports::LogLevel level) {
    switch (level) {
        case ports::LogLevel::Debug:
            return "debug";
        case ports::LogLevel::Info:
            return "info";
        case ports::LogLevel::Warning:
            return "warning";
        case ports::LogLevel::Error:
            return "error";
    }
    return "info";
}

DesktopLog::DesktopLog(std::string program, ports::LogLevel shown, Timestamp now)
    : program_(std::move(program)), shown_(shown), now_(std::move(now)) {}

std::string DesktopLog::localTimestamp() {
    const QDateTime now = QDateTime::currentDateTime();
    // Converted to a fixed offset because the ISO text of a plain local time carries none.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

void DesktopLog::record(ports::LogLevel level, const std::string& line) {
    // Masked before the level test, so the observer's copy is masked even when the line is not
    // shown.
    const std::string masked = plugins::maskSecrets(line);
    if (level >= shown_) {
        const std::string stamped = now_() + " " + program_ + " " + levelName(level) + ": " + masked;
        std::cerr << stamped << std::endl;
        if (file_) file_->append(stamped);
    }
    if (onLine) onLine(masked);
}

}  // namespace pacelink::desktop
