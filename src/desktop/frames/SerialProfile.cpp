/*
 * Brings UUIDs to one spelling and chooses the characteristics that carry the serial stream in
 * each direction. knownSerialServices builds its table through canonicalUuid, and
 * chooseSerialCharacteristics runs pick once for listening and once for writing. UUIDs are
 * compared as plain strings, so the found and preferred ones must already be canonical; otherwise
 * a preference is silently missed.
 */
#include "desktop/frames/SerialProfile.h"

#include <cctype>

namespace pacelink::desktop {

namespace {

constexpr std::string_view kBaseTail = "-0000-1000-8000-00805F9B34FB";

bool allHex(std::string_view text) {
    for (char c : text) {
        // The cast matters because isxdigit is undefined for negative values, which a char above
        // 0x7F can be.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return !text.empty();
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The result points into found, so it is valid only while that vector is alive and unchanged.
const CharacteristicFacts* pick(const std::vector<CharacteristicFacts>& found,
                                const std::vector<std::string>& preferred,
                                bool (*usable)(const CharacteristicFacts&)) {
    // Preference is the outer loop, so it beats the order of discovery: with FFF1 preferred over
    // FFF4 and FFF4 found first, a usable FFF1 still wins.
    for (const std::string& uuid : preferred) {
        for (const CharacteristicFacts& facts : found) {
            if (facts.uuid == uuid && usable(facts)) return &facts;
        }
    }
    for (const CharacteristicFacts& facts : found) {
        if (usable(facts)) return &facts;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> canonicalUuid(std::string_view text) {
    // Braces come off before the 0x prefix, so "{0xFFF0}" is accepted and "0x{FFF0}" is not.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // Four digits are padded to eight, so "fff0" starts the result as "0000FFF0"; eight digits
    // need only the tail.
    if (text.size() == 4 && allHex(text)) return "0000" + upper(text) + std::string(kBaseTail);
    if (text.size() == 8 && allHex(text)) return upper(text) + std::string(kBaseTail);
    if (text.size() != 36) return std::nullopt;
    // In 36 characters, dashes at these positions leave groups of 8, 4, 4, 4 and 12 digits, which
    // are checked next.
    for (std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (text[dash] != '-') return std::nullopt;
    }
    if (!allHex(text.substr(0, 8)) || !allHex(text.substr(9, 4)) || !allHex(text.substr(14, 4)) ||
        !allHex(text.substr(19, 4)) || !allHex(text.substr(24, 12))) {
        return std::nullopt;
    }
    return upper(text);
}

const std::vector<SerialService>& knownSerialServices() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<SerialService> services = [] {
        // Dereferences without a check, so each literal in the table must be one that
        // canonicalUuid accepts.
        auto u = [](std::string_view text) { return *canonicalUuid(text); };
        return std::vector<SerialService>{
            {u("FFF0"), {u("FFF1"), u("FFF4")}, {u("FFF2")}},
            {u("FFE0"), {u("FFE1")}, {u("FFE1")}},
            {u("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"),
             {u("6E400003-B5A3-F393-E0A9-E50E24DCCA9E")},
             {u("6E400002-B5A3-F393-E0A9-E50E24DCCA9E")}},
            {u("49535343-FE7D-4AE5-8FA9-9FAFD205E455"),
             {u("49535343-1E4D-4BD9-BA61-23C647249616")},
             {u("49535343-8841-43F4-A8D4-ECBE34729BB3")}},
        };
    }();
    return services;
}

std::optional<SerialChoice> chooseSerialCharacteristics(const std::vector<CharacteristicFacts>& found,
                                                        const std::vector<std::string>& preferredNotify,
                                                        const std::vector<std::string>& preferredWrite) {
    const CharacteristicFacts* notify = pick(
        found, preferredNotify, [](const CharacteristicFacts& f) { return f.canNotify || f.canIndicate; });
    const CharacteristicFacts* write = pick(found, preferredWrite, [](const CharacteristicFacts& f) {
        return f.canWrite || f.canWriteWithoutResponse;
    });
    // Both may point to the same characteristic, as when FFE1 can notify and be written.
    if (!notify || !write) return std::nullopt;
    SerialChoice choice;
    choice.notify = notify->uuid;
    choice.write = write->uuid;
    // Without a response the console's module is not kept waiting for acknowledgements.
    choice.mode = write->canWriteWithoutResponse ? WriteMode::WithoutResponse : WriteMode::WithResponse;
    return choice;
}

}  // namespace pacelink::desktop
