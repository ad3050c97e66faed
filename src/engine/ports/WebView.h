#pragma once
// A web view over the content area that shows a local HTML file. Every navigation that
// the page starts is offered to the app first: the handler returns true to take it over
// (the page then does not navigate) and false to let it go on.

#include <functional>
#include <string>

namespace pacelink::ports {

class WebView {
public:
    using NavigationHandler = std::function<bool(const std::string& url)>;
    virtual ~WebView() = default;
    // Shows `filePath` with the query text `query` appended after a "?" when not empty.
    virtual void show(const std::string& filePath, const std::string& query, NavigationHandler onNavigate) = 0;
    virtual void close() = 0;
};

}  // namespace pacelink::ports
