/*
 * Checks the text tables of the app and the class that picks one of them by locale and looks up
 * texts in it. The table tests hold each language against the English one, which sets the keys and
 * their order. The lookup tests build an I18n from a locale identifier and a language, then
 * compare its answers with the chosen table and its log lines with an exact list.
 */
#include "app/plugins/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/il18n/tables.h"

namespace pacelink::plugins {
namespace {

// Keeps the lines in order and drops the level, so the tests compare only the text.
struct RecordingLog : ports::Log {
    void record(ports::LogLevel, const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A key added to or taken from the tables has to be counted here as well.
constexpr std::size_t kKeyCount = 166;

// A plain search that does not go through I18n, so the expected text is found independently of the
// code under test. An unknown key gives an empty view.
std::string_view textOf(il18n::StringTable table, std::string_view key) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const il18n::Entry& entry) { return entry.key == key; });
    return found == table.end() ? std::string_view() : found->text;
}

TEST(StringTables, EnglishHoldsEveryKeyOnceAndNoEmptyText) {
    const il18n::StringTable en = il18n::en();
    ASSERT_EQ(en.size(), kKeyCount);
    std::vector<std::string_view> keys;
    for (const il18n::Entry& entry : en) {
        EXPECT_FALSE(entry.text.empty()) << entry.key;
        keys.push_back(entry.key);
    }
    // Sorting brings equal keys side by side, which is the only place adjacent_find looks. The
    // table itself keeps its order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key appears twice";
}

TEST(StringTables, EveryTableHasTheEnglishKeysInOrderAndTranslatesThem) {
    const il18n::StringTable en = il18n::en();
    ASSERT_EQ(std::size(il18n::kLanguages), 12u);
    for (const il18n::Language& language : il18n::kLanguages) {
        SCOPED_TRACE(std::string(language.code));
        const il18n::StringTable table = language.table();
        // The loop below indexes both tables up to kKeyCount, so a shorter table has to end the
        // test here.
        ASSERT_EQ(table.size(), kKeyCount);
        std::size_t sameAsEnglish = 0;
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            EXPECT_EQ(table[i].key, en[i].key) << "at position " << i;
            EXPECT_FALSE(table[i].text.empty()) << table[i].key;
            if (table[i].text == en[i].text) ++sameAsEnglish;
        }
        // A few words are the same in another language ("Distance" in French, "RPM"), but a
        // table that is mostly English is a copy, not a translation.
        if (language.code != "en") {
            // 166 / 10 is 16 in whole numbers, so up to 15 texts may equal the English ones.
            EXPECT_LT(sameAsEnglish, kKeyCount / 10);
        }
    }
}

TEST(StringTables, EnglishKeepsItsExactTexts) {
    RecordingLog log;
    const I18n i18n("en_US", "en", log);
    struct Case {
        std::string_view key;
        std::string_view text;
    };
    // The space at the end of "Destination " and "October " is part of the text, while "September"
    // has none. Trimming the table would fail here.
    const Case cases[] = {
        {"DEV_Treadmill", "Treadmill"},
        {"DEV_ManualRower", "m Rower"},
        {"connecttodevice", "Connect to device"},
        {"endpoint", "Destination "},
        {"mon10", "October "},
        {"mon9", "September"},
        {"day1", "SUN"},
        {"trea_cus_7", "User Program 4"},
        {"pro_hrc_0", "Target Heart Rate 55%"},
        {"mustFront", "You must keep the app running in the foreground when using this program!"},
    };
    for (const Case& c : cases) EXPECT_EQ(i18n.str(c.key), c.text) << c.key;
}

TEST(I18n, ChoosesTheTableFromTheLocale) {
    struct Case {
        const char* name;
        std::string_view identifier;
        std::string_view language;
        std::string_view code;
    };
    // The first five characters decide between the two Chinese tables, so "zh_TW_#Hant" counts as
    // "zh_TW". A Chinese region without a table gets English, while "pt_BR" goes by its language
    // alone.
    const Case cases[] = {
        {"traditional Chinese by region", "zh_TW", "zh", "zh_TW"},
        {"simplified Chinese by region", "zh_CN", "zh", "zh_CN"},
        {"region wins over a longer identifier", "zh_TW_#Hant", "zh", "zh_TW"},
        {"other Chinese region falls back", "zh_HK", "zh", "en"},
        {"Portuguese of Brazil", "pt_BR", "pt", "pt"},
        {"German", "de_DE", "de", "de"},
        {"short identifier, known language", "de", "de", "de"},
        {"Arabic", "ar_SA", "ar", "ar"},
        {"unknown language", "nl_NL", "nl", "en"},
        {"English", "en_GB", "en", "en"},
        {"empty locale", "", "", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLog log;
        const I18n i18n(c.identifier, c.language, log);
        EXPECT_EQ(i18n.i18nPluginName(), "il18n." + std::string(c.code));
        const il18n::StringTable expected = I18n::tableFor(c.code);
        // Without this, a missing table would make textOf return empty views and the comparisons
        // below would say little about the cause.
        ASSERT_FALSE(expected.empty());
        for (std::string_view key : {"DEV_Treadmill", "connecttodevice", "mon12"}) {
            EXPECT_EQ(i18n.str(key), textOf(expected, key)) << key;
        }
    }
}

TEST(I18n, LogsTheLocaleItRead) {
    struct Case {
        const char* name;
        std::string_view identifier;
        std::string_view language;
        std::vector<std::string> lines;
    };
    // The "lang 5:" line holds the first five characters and appears only when the identifier has
    // that many: "pt_BR" just reaches it, "de" does not.
    const Case cases[] = {
        {"long identifier", "zh_TW_#Hant", "zh", {"lang:zh", "id:zh_TW_#Hant", "lang 5:zh_TW"}},
        {"five characters", "pt_BR", "pt", {"lang:pt", "id:pt_BR", "lang 5:pt_BR"}},
        {"short identifier", "de", "de", {"lang:de", "id:de"}},
        {"empty", "", "", {"lang:", "id:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLog log;
        const I18n i18n(c.identifier, c.language, log);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST(I18n, MissingKeyGivesTheKeyAndIsLoggedOnce) {
    RecordingLog log;
    const I18n i18n("fr_FR", "fr", log);
    // Drops the locale lines that the constructor logged, so only the missing keys are left to
    // compare.
    log.lines.clear();

    EXPECT_EQ(i18n.str("addfavoritesuccess"), "addfavoritesuccess");
    EXPECT_EQ(i18n.str("addfavoritesuccess"), "addfavoritesuccess");
    EXPECT_EQ(i18n.str("noSuchKey"), "noSuchKey");
    // Asked again after another missing key, so remembering just the last one would not be enough
    // to keep the log at two lines.
    EXPECT_EQ(i18n.str("addfavoritesuccess"), "addfavoritesuccess");
    EXPECT_EQ(i18n.str("cancel"), "Annuler");

    EXPECT_EQ(log.lines, (std::vector<std::string>{"Missing text for key: addfavoritesuccess",
                                                   "Missing text for key: noSuchKey"}));
}

TEST(I18n, UnknownCodeHasNoTable) {
    EXPECT_TRUE(I18n::tableFor("nl").empty());
    // The name from i18nPluginName has the prefix "il18n.", but tableFor takes the bare code.
    EXPECT_TRUE(I18n::tableFor("il18n.de").empty());
    EXPECT_EQ(I18n::tableFor("zh_TW").size(), kKeyCount);
}

}  // namespace
}  // namespace pacelink::plugins
