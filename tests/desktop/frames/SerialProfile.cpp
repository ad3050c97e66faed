/*
 * Checks the steps by which a serial link over Bluetooth characteristics is picked: UUID text is
 * brought to one canonical form, the known services come in a fixed order, and a notify and a
 * write characteristic are chosen among those found. The helper u builds on the canonical form, so
 * the later tests mean little when the first one fails.
 */
#include "desktop/frames/SerialProfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pacelink::desktop {
namespace {

// value() throws on text that is not a UUID, so a mistyped one in a table fails the test instead
// of passing as "no UUID".
std::string u(const char* text) {
    return canonicalUuid(text).value();
}

TEST(SerialProfile, CanonicalUuidsFromEveryWrittenForm) {
    struct Case {
        const char* text;
        std::optional<std::string> uuid;
    };
    // Four or eight digits fill the front of this base: FFF0 becomes 0000FFF0 and the tail is
    // fixed. Case, a 0x prefix and braces do not matter.
    const std::string fff0 = "0000FFF0-0000-1000-8000-00805F9B34FB";
    const std::vector<Case> cases{
        {"FFF0", fff0},
        {"0xfff0", fff0},
        {"0000fff0", fff0},
        {"{0000fff0-0000-1000-8000-00805f9b34fb}", fff0},
        {"6e400001-b5a3-f393-e0a9-e50e24dcca9e", "6E400001-B5A3-F393-E0A9-E50E24DCCA9E"},
        {"FFF", std::nullopt},
        {"serial", std::nullopt},
        {"6E400001B5A3F393E0A9E50E24DCCA9E", std::nullopt},
        {"6E400001-B5A3-F393-E0A9-E50E24DCCA9G", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(canonicalUuid(c.text), c.uuid);
    }
}

TEST(SerialProfile, ProbesTheKnownServicesInOrder) {
    const auto& services = knownSerialServices();
    // ASSERT, because the indexing below would read past the end of a shorter list.
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[0].service, u("FFF0"));
    EXPECT_EQ(services[1].service, u("FFE0"));
    EXPECT_EQ(services[2].service, u("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"));
    EXPECT_EQ(services[3].service, u("49535343-FE7D-4AE5-8FA9-9FAFD205E455"));
}

TEST(SerialProfile, ChoosesCharacteristicsByTheirProperties) {
    const SerialService& fff0 = knownSerialServices()[0];
    const SerialService& ffe0 = knownSerialServices()[1];
    struct Case {
        const char* name;
        // The four flags after each UUID are, in order: notifies, indicates, writes with response,
        // writes without response.
        std::vector<CharacteristicFacts> found;
        const SerialService& service;
        std::optional<SerialChoice> choice;
    };
    // Properties outrank the service's own UUIDs, and where a characteristic takes both kinds of
    // write, as FFE1 does in the third case, the one without response wins.
    const std::vector<Case> cases{
        {"the usual FFF1 and FFF2",
         {{u("FFF1"), true, false, false, false}, {u("FFF2"), false, false, false, true}},
         fff0,
         SerialChoice{u("FFF1"), u("FFF2"), WriteMode::WithoutResponse}},
        {"FFF4 notifies where FFF1 does not",
         {{u("FFF1"), false, false, false, false},
          {u("FFF2"), false, false, true, false},
          {u("FFF4"), true, false, false, false}},
         fff0,
         SerialChoice{u("FFF4"), u("FFF2"), WriteMode::WithResponse}},
        {"one characteristic both ways",
         {{u("FFE1"), true, false, true, true}},
         ffe0,
         SerialChoice{u("FFE1"), u("FFE1"), WriteMode::WithoutResponse}},
        {"indications serve as well as notifications",
         {{u("FFE1"), false, true, true, false}},
         ffe0,
         SerialChoice{u("FFE1"), u("FFE1"), WriteMode::WithResponse}},
        {"unknown UUIDs are used when their properties fit",
         {{u("ABCD"), false, false, true, false}, {u("ABCE"), true, false, false, false}},
         fff0,
         SerialChoice{u("ABCE"), u("ABCD"), WriteMode::WithResponse}},
        {"nothing to write to", {{u("FFF1"), true, false, false, false}}, fff0, std::nullopt},
        {"nothing that notifies", {{u("FFF2"), false, false, true, true}}, fff0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = chooseSerialCharacteristics(c.found, c.service.notify, c.service.write);
        // Both must agree on having a choice before either is dereferenced below.
        ASSERT_EQ(choice.has_value(), c.choice.has_value());
        if (!choice) continue;
        EXPECT_EQ(choice->notify, c.choice->notify);
        EXPECT_EQ(choice->write, c.choice->write);
        EXPECT_EQ(choice->mode, c.choice->mode);
    }
}

}  // namespace
}  // namespace pacelink::desktop
