/*
 * Passes a callback's exception to the log as one error line, with its text when it derives from
 * std::exception; an empty function is skipped.
 */
#include "engine/ports/ErrorGuard.h"

#include <exception>
#include <string>

namespace pacelink::ports {

void ErrorGuard::run(const std::function<void()>& fn) noexcept {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        log_.error(std::string("Handling the unhandled error ") + e.what());
    } catch (...) {
        log_.error("Handling the unhandled error unknown exception");
    }
}

}  // namespace pacelink::ports
