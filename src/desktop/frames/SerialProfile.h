#pragma once
// How a console's serial-like GATT service is found and used. Console modules carry the
// byte stream over one of a few vendor services; each has a characteristic that notifies
// the console's bytes and one that takes the app's. Which characteristic does what is
// read from its properties, with the usual UUIDs only setting the order of preference,
// because modules of the same vendor differ in what they enable.
//
// UUIDs are handled as canonical text: the 128-bit dashed form in upper case, with the
// Bluetooth base UUID filled in for 16- and 32-bit ones. Plain C++ with no platform
// headers; pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::desktop {

// "FFF0", "0xfff0", "0000FFF0", "{0000fff0-0000-1000-8000-00805f9b34fb}" and the dashed
// form all give "0000FFF0-0000-1000-8000-00805F9B34FB"; anything else gives nothing.
std::optional<std::string> canonicalUuid(std::string_view text);

struct SerialService {
    std::string service;
    std::vector<std::string> notify;  // in order of preference
    std::vector<std::string> write;
};

// FFF0, FFE0, the Nordic UART service and Microchip's transparent UART, in probing order.
const std::vector<SerialService>& knownSerialServices();

struct CharacteristicFacts {
    std::string uuid;  // canonical
    bool canNotify = false;
    bool canIndicate = false;
    bool canWrite = false;
    bool canWriteWithoutResponse = false;
};

enum class WriteMode { WithResponse, WithoutResponse };

struct SerialChoice {
    std::string notify;
    std::string write;
    WriteMode mode = WriteMode::WithoutResponse;
};

// Picks the characteristic to listen to and the one to write to among those of a
// service: the preferred UUIDs first, in order, then any other with the needed property.
// Nothing when the service lacks either.
std::optional<SerialChoice> chooseSerialCharacteristics(const std::vector<CharacteristicFacts>& found,
                                                        const std::vector<std::string>& preferredNotify,
                                                        const std::vector<std::string>& preferredWrite);

}  // namespace pacelink::desktop
