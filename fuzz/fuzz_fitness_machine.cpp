// The stand-in for a machine of the fitness machine service, fed arbitrary values of its
// characteristics and arbitrary frames from the app, on virtual time.
//
// The input's first byte picks the machine type; then come records of a selector byte, a
// length byte (modulo 32) and that many bytes. The selector's low three bits name where the
// bytes go: the feature, the three ranges, the data characteristic, the Control Point, the
// status, or the app; its high bits say how long virtual time moves on after it, in steps
// of 500 ms, so that answers can be late. The stand-in must hand the app only whole frames
// with a checksum that holds, write only requests it knows, keep one request in flight at a
// time, and once the input has ended, fall quiet: waiting must not make it ask again and
// again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "engine/headless/VirtualScheduler.h"
#include "engine/link/FitnessMachineLink.h"
#include "engine/link/FrameAssembler.h"

namespace pacelink::fuzz {
namespace {

using link::FitnessCharacteristic;
using link::FitnessMachineLink;

constexpr std::size_t kMaxValue = 32;
constexpr std::int64_t kStepMs = 500;
// What may still go out once the input has ended: the waiting requests, each after the
// time-out of the one before, and control asked for again once.
constexpr int kMostRequestsWhenIdle = 8;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz: the fitness machine stand-in broke its contract: %s\n", what);
    std::abort();
}

class Session {
public:
    explicit Session(link::MachineType type) : machine_(type, scheduler_, log_) {
        machine_.onFrame = [](const std::vector<std::uint8_t>& frame) {
            if (!link::FrameAssembler::isFrame(frame)) broken("a frame that is not whole");
        };
        machine_.onControlPoint = [this](const std::vector<std::uint8_t>& request) { wrote(request); };
    }

    void feed(std::uint8_t selector, std::span<const std::uint8_t> bytes) {
        switch (selector & 0x07) {
            case 0:
                machine_.received(FitnessCharacteristic::Feature, bytes);
                break;
            case 1:
                machine_.received(FitnessCharacteristic::SpeedRange, bytes);
                break;
            case 2:
                machine_.received(FitnessCharacteristic::InclineRange, bytes);
                break;
            case 3:
                machine_.received(FitnessCharacteristic::ResistanceRange, bytes);
                break;
            case 4:
                machine_.received(link::dataCharacteristic(machine_.type()), bytes);
                break;
            case 5:
                answeredSince_ = true;
                machine_.received(FitnessCharacteristic::ControlPoint, bytes);
                break;
            case 6:
                machine_.received(FitnessCharacteristic::Status, bytes);
                break;
            default:
                machine_.fromApp(bytes);
                break;
        }
        scheduler_.advance(static_cast<std::int64_t>(selector >> 3) * kStepMs);
    }

    void end() {
        const int before = requests_;
        scheduler_.advance(FitnessMachineLink::kResponseTimeoutMs * (kMostRequestsWhenIdle + 4));
        if (requests_ - before > kMostRequestsWhenIdle) broken("it keeps asking with nobody asking it to");
    }

private:
    void wrote(const std::vector<std::uint8_t>& request) {
        if (request.empty()) broken("an empty request");
        switch (request[0]) {
            case 0x00:
            case 0x02:
            case 0x03:
            case 0x04:
            case 0x07:
            case 0x08:
                break;
            default:
                broken("a request it should not make");
        }
        const std::int64_t now = scheduler_.nowMs();
        if (requests_ > 0 && !answeredSince_ && now - lastRequestMs_ < FitnessMachineLink::kResponseTimeoutMs)
            broken("a request before the one before was answered or timed out");
        ++requests_;
        lastRequestMs_ = now;
        answeredSince_ = false;
    }

    virtualports::VirtualScheduler scheduler_;
    virtualports::RecordingLog log_;
    int requests_ = 0;
    std::int64_t lastRequestMs_ = 0;
    bool answeredSince_ = false;
    FitnessMachineLink machine_;
};

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<pacelink::link::MachineType>(data[0] % 4);
    pacelink::fuzz::Session session(type);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at];
        const std::size_t length =
            std::min<std::size_t>(data[at + 1] % pacelink::fuzz::kMaxValue, size - at - 2);
        session.feed(selector, {data + at + 2, length});
        at += 2 + length;
    }
    session.end();
    return 0;
}
