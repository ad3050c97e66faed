#pragma once
// The diagnostic log. One line per call, written on the event thread. Callers never pass
// a secret: passwords and keys are masked before a line is made (see maskSecrets).

#include <string>

namespace pacelink::ports {

class Log {
public:
    virtual ~Log() = default;
    virtual void write(const std::string& line) = 0;
};

}  // namespace pacelink::ports
