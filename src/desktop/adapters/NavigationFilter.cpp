/*
 * Sorts an address by its scheme, the text before the first colon. An address with one of the two
 * answer schemes must also pass checks on its host, on what follows the host and on control
 * characters before it is intercepted. Another scheme loads only if it is listed, and an address
 * without a colon is refused.
 */
#include "desktop/adapters/NavigationFilter.h"

#include <array>
#include <cctype>

namespace pacelink::desktop {

namespace {

struct Answer {
    std::string_view scheme;
    std::string_view host;
};

constexpr std::array<Answer, 2> kAnswers{{{"road", "ok"}, {"exit", "finish"}}};

// What a planning page may load itself: its files, the map services and inline content.
constexpr std::array<std::string_view, 6> kLoadable{"http", "https", "file", "about", "data", "blob"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because `std::tolower` is undefined for negative values, which a plain
        // char may hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

Navigation classifyNavigation(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return Navigation::Refuse;
    const std::string_view scheme = url.substr(0, colon);
    for (const Answer& answer : kAnswers) {
        if (!equalsIgnoringCase(scheme, answer.scheme)) continue;
        std::string_view rest = url.substr(colon + 1);
        if (rest.substr(0, 2) != "//") return Navigation::Refuse;
        rest.remove_prefix(2);
        // A port stays part of the host, so "ok:80" does not match "ok".
        const std::size_t hostEnd = rest.find_first_of("/?#");
        const std::string_view host = rest.substr(0, hostEnd);
        if (!equalsIgnoringCase(host, answer.host)) return Navigation::Refuse;
        // After the host: nothing, or the query, possibly behind an empty path.
        std::string_view tail = hostEnd == std::string_view::npos ? std::string_view() : rest.substr(hostEnd);
        if (tail.substr(0, 1) == "/") tail.remove_prefix(1);
        if (!tail.empty() && tail.front() != '?') return Navigation::Refuse;
        for (char c : url) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return Navigation::Refuse;
        }
        return Navigation::Intercept;
    }
    for (std::string_view loadable : kLoadable) {
        if (equalsIgnoringCase(scheme, loadable)) return Navigation::Load;
    }
    return Navigation::Refuse;
}

}  // namespace pacelink::desktop
