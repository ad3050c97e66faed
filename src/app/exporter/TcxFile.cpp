// The Training Center document: one activity, one lap, one track. The schema fixes the
// order of every element, so the writer follows it line by line; optional elements are
// left out when the workout has no value for them.

#include <string>
#include <string_view>
#include <utility>

#include "app/exporter/WorkoutExport.h"
#include "app/plugins/database.h"
#include "app/plugins/tools.h"

namespace pacelink::exporter {

namespace {

constexpr std::string_view kNamespace = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";
// tcxText binds this to the prefix ns3 on the root element; the ns3 names in trackpoint and
// lapExtension depend on that.
constexpr std::string_view kExtensionNamespace = "http://www.garmin.com/xmlschemas/ActivityExtension/v2";

// Bytes from 0x80 up pass unchanged, so UTF-8 text survives. The cast to unsigned char matters for
// that: where char is signed, 0xC3 would count as -61 and be blanked as a control character.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 allows no control characters but tab, line feed and carriage return.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// ISO 8601 in UTC: the store's "YYYY-MM-DD HH:MM:SS" with its date and time joined by "T".
std::string isoTime(std::int64_t epochSeconds) {
    // "2024-05-01 06:30:00" becomes "2024-05-01T06:30:00Z"; the replacement relies on the text
    // holding a space.
    std::string text = plugins::utcDateTimeText(epochSeconds);
    text[text.find(' ')] = 'T';
    return text + "Z";
}

// Callers pass 2 for metres and 3 for metres per second.
std::string decimal(double value, int decimals) {
    return plugins::numberToText(plugins::roundToDecimals(value, decimals));
}

// The schema knows just these three sports, so rowing, stairs and elliptical workouts all become
// "Other".
const char* sportOf(Activity activity) {
    switch (activity) {
        case Activity::TreadmillRun:
            return "Running";
        case Activity::IndoorCycling:
            return "Biking";
        default:
            return "Other";
    }
}

// Builds the indented text piece by piece. It keeps only a depth, not the names of open elements,
// so callers must close them in reverse order with the same names, and never close more than they
// opened: a negative depth would turn into a huge indent.
class Document {
public:
    // Attributes are written as given, so they need their leading space and must already be fit
    // for XML; only `leaf` escapes.
    void open(std::string_view name, std::string_view attributes = {}) {
        indent();
        out_ += "<" + std::string(name) + std::string(attributes) + ">\n";
        ++depth_;
    }
    void close(std::string_view name) {
        // The depth falls before the indent, which puts the closing tag under its opening one.
        --depth_;
        indent();
        out_ += "</" + std::string(name) + ">\n";
    }
    void leaf(std::string_view name, std::string_view text) {
        indent();
        out_ += "<" + std::string(name) + ">" + escaped(text) + "</" + std::string(name) + ">\n";
    }
    // A heart rate is an element holding a Value.
    void heartRate(std::string_view name, int bpm) {
        open(name);
        leaf("Value", std::to_string(bpm));
        close(name);
    }
    // Moves the text out, so it must be the last call on the document.
    std::string take() { return std::move(out_); }

private:
    void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }

    std::string out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    int depth_ = 0;
};

void trackpoint(Document& doc, const WorkoutSample& s) {
    doc.open("Trackpoint");
    doc.leaf("Time", isoTime(s.utcSeconds));
    doc.leaf("DistanceMeters", decimal(s.distanceMeters, 2));
    if (s.heartRate) doc.heartRate("HeartRateBpm", *s.heartRate);
    // Tests whether a value is present, not its size: a standstill still writes a speed of 0,
    // while a sample with neither reading gets no empty Extensions element.
    if (s.speedMps || s.powerWatts) {
        doc.open("Extensions");
        doc.open("ns3:TPX");
        if (s.speedMps) doc.leaf("ns3:Speed", decimal(*s.speedMps, 3));
        if (s.powerWatts) doc.leaf("ns3:Watts", std::to_string(*s.powerWatts));
        doc.close("ns3:TPX");
        doc.close("Extensions");
    }
    doc.close("Trackpoint");
}

// Needs no check before opening, because the average speed is a plain number that readWorkout sets
// to 0 when the timer is 0.
void lapExtension(Document& doc, const WorkoutExport& w) {
    doc.open("Extensions");
    doc.open("ns3:LX");
    doc.leaf("ns3:AvgSpeed", decimal(w.avgSpeedMps, 3));
    if (w.avgPowerWatts) doc.leaf("ns3:AvgWatts", std::to_string(*w.avgPowerWatts));
    if (w.maxPowerWatts) doc.leaf("ns3:MaxWatts", std::to_string(*w.maxPowerWatts));
    doc.close("ns3:LX");
    doc.close("Extensions");
}

}  // namespace

std::string tcxText(const WorkoutExport& w) {
    Document doc;
    doc.open("TrainingCenterDatabase", " xmlns=\"" + std::string(kNamespace) + "\" xmlns:ns3=\"" +
                                           std::string(kExtensionNamespace) + "\"");
    doc.open("Activities");
    doc.open("Activity", std::string(" Sport=\"") + sportOf(w.activity) + "\"");
    // The start doubles as the activity's Id. readWorkout puts it one trace interval before the
    // first line, so the first trackpoint comes later than the lap's StartTime.
    doc.leaf("Id", isoTime(w.startUtc));
    doc.open("Lap", " StartTime=\"" + isoTime(w.startUtc) + "\"");
    // The timer's seconds, not the elapsed span, because readWorkout divides the distance by them:
    // 3000 m in 1200 s agrees with the 2.5 that lapExtension writes as AvgSpeed.
    doc.leaf("TotalTimeSeconds", std::to_string(w.totalTimerSeconds));
    doc.leaf("DistanceMeters", decimal(w.totalDistanceMeters, 2));
    if (w.maxSpeedMps) doc.leaf("MaximumSpeed", decimal(*w.maxSpeedMps, 3));
    doc.leaf("Calories", std::to_string(w.totalCalories));
    if (w.avgHeartRate) doc.heartRate("AverageHeartRateBpm", *w.avgHeartRate);
    if (w.maxHeartRate) doc.heartRate("MaximumHeartRateBpm", *w.maxHeartRate);
    doc.leaf("Intensity", "Active");
    doc.leaf("TriggerMethod", "Manual");
    doc.open("Track");
    // readWorkout leaves the samples with rising times and distances that never fall, so they go
    // out in their stored order. Paused samples are written like the others.
    for (const WorkoutSample& sample : w.samples) trackpoint(doc, sample);
    doc.close("Track");
    lapExtension(doc, w);
    doc.close("Lap");
    // Notes belong to the activity, hence after the lap is closed; `leaf` escapes whatever the
    // program and device names contain.
    doc.leaf("Notes", w.program + " on " + w.device);
    doc.close("Activity");
    doc.close("Activities");
    doc.close("TrainingCenterDatabase");
    return doc.take();
}

}  // namespace pacelink::exporter
