#pragma once
// The desktop app's diagnostic log: one line a call on standard error, prefixed with the
// program's name, with every password and key in it masked (see plugins::maskSecrets) in
// case a caller slipped. An observer may read each masked line too; the scripted window
// turns them into log events. Event thread only.

#include <functional>
#include <string>

#include "engine/ports/Log.h"

namespace pacelink::desktop {

class StderrLog : public ports::Log {
public:
    explicit StderrLog(std::string program) : program_(std::move(program)) {}
    void write(const std::string& line) override;

    std::function<void(const std::string& line)> onLine;

private:
    std::string program_;
};

}  // namespace pacelink::desktop
