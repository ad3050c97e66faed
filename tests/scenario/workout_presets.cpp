// The preset programs end to end through the scripted driver: the segments of a preset
// and the control frame of each, the targets in both unit systems, the shift of the
// profile by the controls and its bounds, the readings while a segment settles, the
// duration control, the refusal of an id outside the table and the history row.

#include <sqlite3.h>

#include <map>

#include "app/scene/normalProgram.h"
#include "workoutSupport.h"

using nlohmann::json;

namespace pacelink::testing {
namespace {

int byteOf(const std::string& hex, std::size_t index) {
    return std::stoi(hex.substr(index * 2, 2), nullptr, 16);
}

void setUnits(const std::string& documents, int isMetric) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((documents + "/data.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE setting SET isMetric = " + std::to_string(isMetric);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A connected machine with a preset opened from the picker, its notice dismissed and its
// touch gate open.
class Preset {
public:
    explicit Preset(const std::string& status = kTreadmillStatus, int userUnits = app::kMetric) {
        session.run("advance 100\n");
        // The link reads the settings row again when it connects.
        setUnits(session.documents(), userUnits);
        connect(session, status);
    }

    void open(const std::string& key) {
        openPicker(session);
        session.run("tap " + key + "\nadvance 800\ntap \"Okay\"\nadvance 1200\n");
    }

    scene::NormalProgram& screen() {
        auto* shown = dynamic_cast<scene::NormalProgram*>(session.app().scenes.current());
        if (!shown) throw std::runtime_error("the preset screen is not shown");
        return *shown;
    }

    // Starts the workout and runs the console through the countdown.
    void start() {
        session.run("tap startBtn\n");
        run(4000);
    }

    std::vector<json> run(std::int64_t ms) { return runWithConsole(session, ms, [this] { return console(); }); }

    // Runs until the clock shows `elapsed` seconds.
    void runTo(int elapsed) {
        while (session.app().state.time < elapsed && !session.app().state.isEnd) run(100);
    }

    DriverSession session;
    std::function<DataFrame()> console = [] { return DataFrame{}; };
};

// The last control frame of each segment, which the targets of the segment have reached.
std::map<int, std::string> lastFrameOfEachSegment(Preset& preset, std::vector<int>* boundaries) {
    std::map<int, std::string> frames;
    int segment = preset.screen().segment();
    while (!preset.session.app().state.isEnd) {
        for (const auto& sent : DriverSession::valuesOf(preset.run(100), "sent")) {
            if (isControlFrame(sent)) frames[segment] = sent;
        }
        if (preset.screen().segment() != segment) {
            segment = preset.screen().segment();
            boundaries->push_back(preset.session.app().state.time);
        }
    }
    return frames;
}

TEST(Presets, EachSegmentOfAFifteenMinutePresetSendsItsTargets) {
    struct Case {
        const char* label;
        std::string status;
        const char* key;
        // The bytes of the control frame that carry the targets, for each segment.
        std::function<std::vector<int>(int segment)> targets;
    };
    const double trea0Speed[] = {1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1};
    const int trea0Incline[] = {1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1};
    const int pro0[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 11};
    const int pro9[] = {1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15, 1, 1, 15, 15};
    const Case cases[] = {
        // Metric: the mph rows times 1.6, in tenths of km/h.
        {"trea_0 on a treadmill", kTreadmillStatus, "trea_0",
         [&](int n) {
             return std::vector<int>{static_cast<int>(std::lround(trea0Speed[n - 1] * 16)), trea0Incline[n - 1]};
         }},
        // Two-digit resistances reach the console unchanged, 11 in the last two segments.
        {"pro_0 on a bike", kBikeStatus, "pro_0", [&](int n) { return std::vector<int>{pro0[n - 1], 0}; }},
        // A machine of 10 levels holds the 15s of the profile at its top level.
        {"pro_9 on a bike of 10 levels", statusFrame(0x04, 0x78, 10, 1, 0, 0), "pro_9",
         [&](int n) { return std::vector<int>{std::min(pro9[n - 1], 10), 0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Preset preset(c.status);
        preset.open(c.key);
        ASSERT_EQ(preset.screen().duration(), 900);
        preset.start();
        std::vector<int> boundaries;
        const auto frames = lastFrameOfEachSegment(preset, &boundaries);

        std::vector<int> expected;
        for (int n = 2; n <= 20; ++n) expected.push_back(45 * (n - 1));
        EXPECT_EQ(boundaries, expected);
        EXPECT_EQ(preset.session.app().state.time, 900);
        for (int n = 1; n <= 20; ++n) {
            ASSERT_TRUE(frames.count(n)) << "segment " << n;
            const std::string& frame = frames.at(n);
            EXPECT_EQ((std::vector<int>{byteOf(frame, 2), byteOf(frame, 3)}), c.targets(n))
                << "segment " << n << ": " << frame;
        }
        EXPECT_EQ(preset.session.textOf("endText"), "E N D");
        EXPECT_EQ(preset.session.textOf("time"), "00:00:00");
        // The console's next data frame stops the machine, and nothing but the stop frames
        // follows them.
        preset.session.run("frame " + DataFrame{}.hex() + "\n");
        auto after = DriverSession::valuesOf(preset.run(5000), "sent");
        const auto firstStop = std::find(after.begin(), after.end(), kStopFrame);
        after.erase(after.begin(), firstStop);
        EXPECT_EQ(after, std::vector<std::string>(4, kStopFrame));
    }
}

}  // namespace
}  // namespace pacelink::testing
