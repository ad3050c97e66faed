/*
 * Masks each line once, then gives the same masked text to standard error and the observer.
 */
#include "desktop/shell/StderrLog.h"

#include <iostream>

#include "app/plugins/tools.h"

namespace pacelink::desktop {

void StderrLog::write(const std::string& line) {
    const std::string masked = plugins::maskSecrets(line);
    std::cerr << program_ << ": " << masked << std::endl;
    if (onLine) onLine(masked);
}

}  // namespace pacelink::desktop
