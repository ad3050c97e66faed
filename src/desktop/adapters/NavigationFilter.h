#pragma once
// Which navigations of a planning page the app hears about. The pages answer by
// navigating to "road://ok?..." or "exit://finish?..."; those two addresses, with that
// scheme and that host, are handed to the app and the page stays where it is. Any other
// address with one of the two schemes is refused and handed to nobody, since it can only
// come from a broken or foreign page. Ordinary web and file addresses load as usual; any
// other scheme is refused too, because the web view is set to let unknown schemes through
// to this filter and they must not reach the desktop's own handlers for them.
// Plain C++ with no platform headers; a pure function.

#include <string_view>

namespace pacelink::desktop {

enum class Navigation {
    Load,       // an ordinary address: let the page go there
    Intercept,  // an answer of the page: hand it to the app, do not navigate
    Refuse,     // a custom address that is not a valid answer: drop it
};

Navigation classifyNavigation(std::string_view url);

}  // namespace pacelink::desktop
