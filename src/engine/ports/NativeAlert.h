#pragma once
// The platform's own modal alert. `show` returns at once; the handler is called on the
// event thread with the pressed button, counted from 1, when the user answers.

#include <functional>
#include <string>
#include <vector>

namespace pacelink::ports {

class NativeAlert {
public:
    using ButtonHandler = std::function<void(int button)>;
    virtual ~NativeAlert() = default;
    virtual void show(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, ButtonHandler onButton) = 0;
};

}  // namespace pacelink::ports
