#pragma once
// The simulated console dressed as a machine of the standard fitness machine service, for
// pacelink-sim --protocol ftms: it speaks the line form of FitnessLines.h instead of the
// app's frames, so that the app's own stand-in for such machines can be run end to end.
//
// Behind it runs an ordinary SimulatedConsole with the same physics, keys and faults. Once
// a second the peer hands the console a control frame with the machine's run state and
// targets, and turns the data frame it answers into a notification of the type's data
// characteristic. The console's own keys reach the client as Fitness Machine Status: its
// mode key as started, paused or stopped by the user, a pulled safety key as stopped by it.
//
// The Control Point takes requests only once control has been requested. It answers each
// one by an indication: targets outside the machine's ranges are refused as invalid, a
// resistance target on a machine that takes none and unknown requests as not supported.
//
// Thread and ownership: the event thread of the given scheduler, which must outlive the
// peer. Lines leave through `onLine`, never from inside `receive`; the peer may be
// destroyed at any moment, also from inside `onLine`.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/link/FitnessMachineData.h"
#include "engine/ports/Lifetime.h"
#include "engine/ports/Scheduler.h"
#include "sim/ConsoleConfig.h"
#include "sim/SimulatedConsole.h"

namespace pacelink::sim {

class FitnessMachinePeer {
public:
    static constexpr std::int64_t kNotifyEveryMs = 1000;

    FitnessMachinePeer(ports::Scheduler& scheduler, const Config& config);

    // The service's machine type for a kind, or nothing for a kind the service lacks.
    static std::optional<link::MachineType> machineTypeFor(Kind kind);

    std::function<void(const std::string& line)> onLine;

    // A client came: it hears the service line and the readable values first, and starts
    // over without control.
    void connected();
    void receive(const std::string& line);
    // The console's keys and faults, in the words of the driver's "sim" command.
    std::string command(const std::string& args) { return console_.command(args); }

private:
    void tick();
    void answer(const std::vector<std::uint8_t>& request);
    std::uint8_t carryOut(const std::vector<std::uint8_t>& request);
    void heardConsole(const std::string& hex);
    void reportKeys(std::uint8_t flagsA, std::uint8_t keys);
    std::vector<std::uint8_t> notification(std::span<const std::uint8_t> frame) const;
    void sendLater(link::FitnessCharacteristic characteristic, std::vector<std::uint8_t> value);

    Config config_;
    link::MachineType type_;
    SimulatedConsole console_;
    bool controlled_ = false;
    link::RunState run_ = link::RunState::Stopped;
    link::RunState reportedRun_ = link::RunState::Stopped;
    bool safetyKeyPulled_ = false;
    int speedTenths_ = 0;
    int incline_ = 0;
    int resistance_ = 0;
    ports::Lifetime lifetime_;
};

}  // namespace pacelink::sim
