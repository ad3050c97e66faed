// The TCX document of every machine's record follows the schema's structure, holds the
// trace as its track, leaves out heart rates of 0 and escapes the record's texts; and the
// structure check itself catches a document that breaks the schema.

#include <gtest/gtest.h>

#include <string>

#include "../../export/MachineRecords.h"
#include "../../export/TcxSchema.h"
#include "app/exporter/WorkoutExport.h"

namespace pacelink::exporter {
namespace {

using fixtures::kMachineRecords;

// A record that readWorkout refuses gives an empty text instead of a failure here, so the checks
// each test makes on the document have to notice it.
std::string documentOf(const plugins::HistoryRow& row) {
    const auto workout = readWorkout(row, nullptr);
    return workout ? tcxText(*workout) : std::string();
}

// Each line gets its own line end and an empty list gives an empty text, so the result can serve
// both as a failure message and as one text to search.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The structure is checked first for each machine's document, then single values are looked up by
// their path. SCOPED_TRACE names the machine in any failure of the loop.
TEST(TcxFile, EveryMachineGivesADocumentOfTheSchemasStructure) {
    for (const auto& record : kMachineRecords) {
        SCOPED_TRACE(record.name);
        const std::string document = documentOf(fixtures::historyRowOf(record, 3));
        const auto problems = tcxcheck::problemsOf(document);
        EXPECT_TRUE(problems.empty()) << joined(problems) << document;

        const auto root = tcxcheck::parse(document);
        // The root is dereferenced from here on, so a document that cannot be parsed has to end
        // the test.
        ASSERT_TRUE(root);
        const auto* activity = root->child("Activities")->child("Activity");
        EXPECT_EQ(activity->attributes.at("Sport"), record.tcxSport);
        const auto* lap = activity->child("Lap");
        // The lap carries the timed 15 s, not the 16 s that the same record's trace spans from the
        // start to its last line.
        EXPECT_EQ(lap->child("TotalTimeSeconds")->text, "15");
        // Half a centimetre of tolerance leaves room for a distance written with two decimals.
        EXPECT_NEAR(std::stod(lap->child("DistanceMeters")->text), record.totalMeters, 0.005);
        const auto points = lap->child("Track")->all("Trackpoint");
        // An assertion rather than an expectation, because points 0 and 1 are indexed below.
        ASSERT_EQ(points.size(), static_cast<std::size_t>(fixtures::kRecords));
        // The first line's heart rate is 0: no element at all rather than a 0.
        EXPECT_EQ(points[0]->child("HeartRateBpm"), nullptr);
        EXPECT_EQ(points[1]->child("HeartRateBpm")->child("Value")->text, "96");
        // A trackpoint may lack the extension altogether. The null checks make that count as
        // neither speed nor power, which is what a machine without both must give.
        const auto* extension = points[1]->child("Extensions");
        const auto* tpx = extension ? extension->child("ns3:TPX") : nullptr;
        // The pointer is compared as a truth value with the machine's flag, so an element that
        // should not be there fails just as a missing one does.
        EXPECT_EQ(tpx && tpx->child("ns3:Speed"), record.hasSpeed);
        EXPECT_EQ(tpx && tpx->child("ns3:Watts"), record.hasPower);
    }
}

TEST(TcxFile, TimesAreUtcFromTheRecordsZone) {
    // 18:05:05 local in a zone five hours behind UTC; the start is five seconds earlier.
    const std::string document = documentOf(fixtures::historyRowOf(kMachineRecords[1], 3));
    const auto root = tcxcheck::parse(document);
    ASSERT_TRUE(root);
    const auto* activity = root->child("Activities")->child("Activity");
    EXPECT_EQ(activity->child("Id")->text, "2024-03-07T23:05:00Z");
    EXPECT_EQ(activity->child("Lap")->attributes.at("StartTime"), "2024-03-07T23:05:00Z");
    // The track begins with the first trace line, 5 s into the lap; no point is made up for the
    // start itself. The last line is 11 s after the first: 23:05:05 becomes 23:05:16.
    const auto points = activity->child("Lap")->child("Track")->all("Trackpoint");
    EXPECT_EQ(points.front()->child("Time")->text, "2024-03-07T23:05:05Z");
    EXPECT_EQ(points.back()->child("Time")->text, "2024-03-07T23:05:16Z");
}

TEST(TcxFile, TheRecordsTextsAreEscaped) {
    plugins::HistoryRow row = fixtures::historyRowOf(kMachineRecords[0], 3);
    // The control character has no place in XML and becomes a blank.
    row.programeName = "a<b>&\"c'\x01";
    const std::string document = documentOf(row);
    EXPECT_TRUE(tcxcheck::problemsOf(document).empty()) << joined(tcxcheck::problemsOf(document));
    const auto root = tcxcheck::parse(document);
    ASSERT_TRUE(root);
    // The parser has undone the escapes, so the note must read as the original text. Of the two
    // blanks before "on", one is the replaced control character and the other belongs to the
    // note's own wording.
    EXPECT_EQ(root->child("Activities")->child("Activity")->child("Notes")->text,
              "a<b>&\"c'  on DEV_Treadmill");
}

// Each case spoils a sound document in one way and looks for the matching finding. The literal
// texts in the cases depend on the third machine record: its sport, its calories, its heart rates
// and its zone.
TEST(TcxFile, TheCheckCatchesADocumentThatBreaksTheSchema) {
    const std::string sound = documentOf(fixtures::historyRowOf(kMachineRecords[2], 3));
    // The text with the first `from` in it replaced.
    const auto replacedIn = [](std::string text, const std::string& from, const std::string& to) {
        // A text that is not found fails the test by name, so a change in the document's wording
        // cannot leave a case running on an unaltered document unnoticed.
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        return replacedIn(sound, from, to);
    };
    // The lap's distance comes before any trackpoint's.
    const auto root = tcxcheck::parse(sound);
    ASSERT_TRUE(root);
    const auto* lap = root->child("Activities")->child("Activity")->child("Lap");
    // Built from the parsed value, so the search text matches the number exactly as the document
    // writes it.
    const std::string distance =
        "<DistanceMeters>" + lap->child("DistanceMeters")->text + "</DistanceMeters>";
    const std::string calories = "<Calories>3</Calories>";
    // The "@" holds the distance's place during the swap. Putting the calories there directly
    // would leave two equal Calories elements, and the next replacement would hit the first one,
    // undoing the step.
    const std::string swapped =
        replacedIn(replacedIn(replaced(distance, "@"), calories, distance), "@", calories);
    struct Case {
        const char* name;
        std::string document;
        const char* problem;
    };
    // The Id case rests on a zone 5 hours 30 minutes ahead of UTC: the start at 18:05:00 local is
    // 12:35:00Z.
    const Case cases[] = {
        {"two elements swapped", swapped, "out of the schema's order"},
        {"a required element left out", replaced("<Intensity>Active</Intensity>", ""),
         "Intensity is missing"},
        {"a heart rate of 0", replaced("<Value>96</Value>", "<Value>0</Value>"), "is not of its type"},
        {"an unknown sport", replaced("Sport=\"Biking\"", "Sport=\"Cycling\""), "Sport"},
        {"a local time", replaced("<Id>2024-03-07T12:35:00Z</Id>", "<Id>2024-03-07 18:05:00</Id>"),
         "not of its type"},
        {"an element of no schema", replaced("<Intensity>", "<Mood>x</Mood><Intensity>"), "Mood"},
        {"an unescaped ampersand", replaced("<Notes>quick", "<Notes>a & b"), "not well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All findings are searched together, so a case still passes when one fault leads to
        // further findings beside the expected one.
        const std::string found = joined(tcxcheck::problemsOf(c.document));
        EXPECT_NE(found.find(c.problem), std::string::npos) << found;
    }
}

}  // namespace
}  // namespace pacelink::exporter
