/*
 * Checks a table of addresses against the three verdicts of classifyNavigation: hand the address
 * to the app, refuse it, or let the page load it. The function is called with nothing but the
 * text, so no web view or event loop is needed and the cases do not depend on their order.
 */
#include "desktop/adapters/NavigationFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace pacelink::desktop {
namespace {

TEST(NavigationFilter, HandsOnOnlyThePagesTwoAnswers) {
    struct Case {
        const char* url;
        Navigation expected;
    };
    const std::vector<Case> cases{
        {"road://ok?0%7B%22routes%22%3A%5B%5D%7D", Navigation::Intercept},
        {"road://ok/?0%7B%7D", Navigation::Intercept},
        {"road://ok", Navigation::Intercept},
        {"ROAD://OK?x", Navigation::Intercept},
        {"exit://finish?", Navigation::Intercept},
        {"exit://finish", Navigation::Intercept},
        {"road://evil.example.com/?steal", Navigation::Refuse},
        {"road://ok.evil.com?x", Navigation::Refuse},
        {"road://ok@evil.com?x", Navigation::Refuse},
        {"road://ok/path?x", Navigation::Refuse},
        {"road:ok?x", Navigation::Refuse},
        {"exit://ok?", Navigation::Refuse},
        {"road://finish?", Navigation::Refuse},
        {"road://ok?line\nbreak", Navigation::Refuse},
        {"intent://scan/#Intent;scheme=zxing;end", Navigation::Refuse},
        {"mailto:someone@example.com", Navigation::Refuse},
        {"noscheme", Navigation::Refuse},
        {"file:///tmp/pacelink/tmp/gmapplan.html", Navigation::Load},
        {"https://maps.googleapis.com/maps/api/js?key=K", Navigation::Load},
        {"http://127.0.0.1:8080/page", Navigation::Load},
        {"about:blank", Navigation::Load},
        {"data:text/html,hello", Navigation::Load},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(classifyNavigation(c.url), c.expected);
    }
}

}  // namespace
}  // namespace pacelink::desktop
