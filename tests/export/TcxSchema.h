/*
 * Reads a document into a tree of elements, then walks the tree against a table of allowed
 * children and value forms. problemsOf is the whole path: Reader stops at the first syntax error,
 * check recurses from the root and gathers a line for each departure it meets, and the Sport and
 * StartTime attributes are looked at last. parse yields the tree alone, for looking up values with
 * child and all.
 */
#pragma once
// A checker of Training Center documents against the structure of the published TCX v2
// schema, written out here as the element sequences of the types that an activity uses:
// which children each element has, in which order, how often, and the forms of the simple
// values. It reads the small XML that such a document is (elements, attributes, text and
// the five named entities) and reports every departure as one line.

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pacelink::exporter::tcxcheck {

// An element owns its children, so the pointers that child and all hand out last only as long as
// the tree. The text is the character data around all the children joined together, indentation
// included.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<std::unique_ptr<Element>> children;

    // Looks at direct children only and gives the first of that name, or null.
    const Element* child(std::string_view childName) const {
        for (const auto& c : children) {
            if (c->name == childName) return c.get();
        }
        return nullptr;
    }
    // Direct children of that name in document order; empty when there are none.
    std::vector<const Element*> all(std::string_view childName) const {
        std::vector<const Element*> found;
        for (const auto& c : children) {
            if (c->name == childName) found.push_back(c.get());
        }
        return found;
    }
};

// A recursive-descent reader with one cursor, at_, that only moves forward. It views the document
// without copying, so the document must outlive the reader; the elements hold their own strings
// and may outlive both. Comments, CDATA and single-quoted attributes are outside its grammar and
// come back as errors.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The root element, or nothing with the reason in `problem`.
    std::unique_ptr<Element> read(std::string& problem) {
        skipSpace();
        if (text_.substr(at_, 5) == "<?xml") {
            const auto end = text_.find("?>", at_);
            if (end == std::string_view::npos) return fail(problem, "an unclosed XML declaration");
            at_ = end + 2;
        }
        skipSpace();
        auto root = element(problem);
        if (!root) return nullptr;
        skipSpace();
        // Only white space may follow the root, so a second root element is an error too.
        if (at_ != text_.size()) return fail(problem, "text after the root element");
        return root;
    }

private:
    // Keeps the first reason, so the caller must pass in an empty string. The null it returns lets
    // a method write its failure as one return statement.
    std::unique_ptr<Element> fail(std::string& problem, const std::string& why) {
        if (problem.empty()) problem = why + " at byte " + std::to_string(at_);
        return nullptr;
    }

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }

    // Empty when no name character stands at the cursor, which the callers test for or compare
    // away. The colon counts as part of the name: "ns3:TPX" stays whole, and its prefix is never
    // resolved to a namespace.
    std::string name() {
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == ':' ||
                text_[at_] == '_' || text_[at_] == '-' || text_[at_] == '.'))
            ++at_;
        return std::string(text_.substr(start, at_ - start));
    }

    // The text with its entities read; false for an entity that XML does not name.
    static bool unescape(std::string_view raw, std::string& out) {
        static const std::map<std::string_view, char> kEntities = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Matters for attribute values; element text is cut at the next '<' before it gets
            // here.
            if (raw[i] == '<') return false;
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            // For "&amp;" at i = 0 the semicolon is at 4, the key is the three characters from 1,
            // and setting i to 4 lets the loop step past the entity. Numeric references such as
            // "&#38;" are not in the map and fail.
            const auto end = raw.find(';', i);
            if (end == std::string_view::npos) return false;
            const auto found = kEntities.find(raw.substr(i + 1, end - i - 1));
            if (found == kEntities.end()) return false;
            out += found->second;
            i = end;
        }
        return true;
    }

    // Reads from the '<' to just past the matching end tag: the first loop takes the attributes,
    // the second the content, calling itself for each child.
    std::unique_ptr<Element> element(std::string& problem) {
        if (at_ >= text_.size() || text_[at_] != '<') return fail(problem, "no element");
        ++at_;
        auto e = std::make_unique<Element>();
        e->name = name();
        if (e->name.empty()) return fail(problem, "an element without a name");
        while (true) {
            skipSpace();
            if (at_ >= text_.size()) return fail(problem, "an unclosed tag <" + e->name);
            // Tested before the attribute name is read, since name() would give nothing at the
            // slash and the tag would count as bad.
            if (text_.substr(at_, 2) == "/>") {
                at_ += 2;
                return e;
            }
            if (text_[at_] == '>') {
                ++at_;
                break;
            }
            const std::string attribute = name();
            // No white space is accepted around the equals sign, and only double quotes open a
            // value.
            if (attribute.empty() || text_.substr(at_, 2) != "=\"")
                return fail(problem, "a bad attribute in <" + e->name);
            at_ += 2;
            const auto end = text_.find('"', at_);
            if (end == std::string_view::npos) return fail(problem, "an unclosed attribute in <" + e->name);
            std::string value;
            if (!unescape(text_.substr(at_, end - at_), value)) return fail(problem, "a bad attribute value");
            // emplace leaves an existing key alone and says so in `second`, which is how a repeat
            // shows.
            if (!e->attributes.emplace(attribute, value).second) return fail(problem, "a repeated attribute");
            at_ = end + 1;
        }
        while (true) {
            const auto next = text_.find('<', at_);
            if (next == std::string_view::npos) return fail(problem, "no end tag of <" + e->name + ">");
            // unescape appends, so text before and after a child ends up in one string.
            if (!unescape(text_.substr(at_, next - at_), e->text)) return fail(problem, "a bad entity");
            at_ = next;
            if (text_.substr(at_, 2) == "</") {
                at_ += 2;
                // name() has to run first: it moves at_ past the name, and the two tests after it
                // look at the character that follows.
                if (name() != e->name || at_ >= text_.size() || text_[at_] != '>')
                    return fail(problem, "a wrong end tag for <" + e->name + ">");
                ++at_;
                return e;
            }
            auto c = element(problem);
            // The failing child has already set the reason and its byte, so only the null is
            // passed up.
            if (!c) return nullptr;
            e->children.push_back(std::move(c));
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

constexpr int kMany = -1;

// One step of a sequence: elements of this name, next to each other, from min to max times.
struct Particle {
    const char* name;
    int min;
    int max;  // kMany: unbounded
};

// The forms of simple values.
enum class Value { None, Double, DateTime, UnsignedByte, UnsignedShort, Intensity, Trigger, Text, Any };

// Either a sequence of children or a value form. check tests for Value::Any first and then takes
// an empty sequence to mean a simple value, so a type that has children must list them.
struct ElementType {
    std::vector<Particle> sequence;  // empty: a simple value
    Value value = Value::None;
};

// The element types of an activity document, from the schema's complex types
// TrainingCenterDatabase_t, ActivityList_t, Activity_t, ActivityLap_t, Track_t,
// Trackpoint_t and HeartRateInBeatsPerMinute_t, and the activity extension's
// ActivityTrackpointExtension_t (TPX) and ActivityLapExtension_t (LX).
inline const std::map<std::string, ElementType>& elementTypes() {
    // Built once, on the first call. A name that a sequence lists but that has no entry of its
    // own, such as Creator or Position, fits the order and is then reported as not in the schema;
    // a document that starts to use one needs an entry here.
    static const std::map<std::string, ElementType> types = [] {
        const ElementType heartRate{{{"Value", 1, 1}}};
        std::map<std::string, ElementType> t = {
            {"TrainingCenterDatabase",
             {{{"Folders", 0, 1},
               {"Activities", 0, 1},
               {"Workouts", 0, 1},
               {"Courses", 0, 1},
               {"Author", 0, 1},
               {"Extensions", 0, 1}}}},
            {"Activities", {{{"Activity", 0, kMany}, {"MultiSportSession", 0, kMany}}}},
            {"Activity",
             {{{"Id", 1, 1},
               {"Lap", 1, kMany},
               {"Notes", 0, 1},
               {"Training", 0, 1},
               {"Creator", 0, 1},
               {"Extensions", 0, 1}}}},
            {"Lap",
             {{{"TotalTimeSeconds", 1, 1},
               {"DistanceMeters", 1, 1},
               {"MaximumSpeed", 0, 1},
               {"Calories", 1, 1},
               {"AverageHeartRateBpm", 0, 1},
               {"MaximumHeartRateBpm", 0, 1},
               {"Intensity", 1, 1},
               {"Cadence", 0, 1},
               {"TriggerMethod", 1, 1},
               {"Track", 0, kMany},
               {"Notes", 0, 1},
               {"Extensions", 0, 1}}}},
            {"Track", {{{"Trackpoint", 1, kMany}}}},
            {"Trackpoint",
             {{{"Time", 1, 1},
               {"Position", 0, 1},
               {"AltitudeMeters", 0, 1},
               {"DistanceMeters", 0, 1},
               {"HeartRateBpm", 0, 1},
               {"Cadence", 0, 1},
               {"SensorState", 0, 1},
               {"Extensions", 0, 1}}}},
            {"AverageHeartRateBpm", heartRate},
            {"MaximumHeartRateBpm", heartRate},
            {"HeartRateBpm", heartRate},
            {"ns3:TPX", {{{"ns3:Speed", 0, 1}, {"ns3:RunCadence", 0, 1}, {"ns3:Watts", 0, 1}}}},
            {"ns3:LX",
             {{{"ns3:AvgSpeed", 0, 1},
               {"ns3:MaxBikeCadence", 0, 1},
               {"ns3:AvgRunCadence", 0, 1},
               {"ns3:MaxRunCadence", 0, 1},
               {"ns3:Steps", 0, 1},
               {"ns3:AvgWatts", 0, 1},
               {"ns3:MaxWatts", 0, 1}}}},
            {"Id", {{}, Value::DateTime}},
            {"Time", {{}, Value::DateTime}},
            {"TotalTimeSeconds", {{}, Value::Double}},
            {"DistanceMeters", {{}, Value::Double}},
            {"MaximumSpeed", {{}, Value::Double}},
            {"Calories", {{}, Value::UnsignedShort}},
            {"Value", {{}, Value::UnsignedByte}},
            {"Intensity", {{}, Value::Intensity}},
            {"TriggerMethod", {{}, Value::Trigger}},
            {"Notes", {{}, Value::Text}},
            {"ns3:Speed", {{}, Value::Double}},
            {"ns3:AvgSpeed", {{}, Value::Double}},
            {"ns3:Watts", {{}, Value::UnsignedShort}},
            {"ns3:AvgWatts", {{}, Value::UnsignedShort}},
            {"ns3:MaxWatts", {{}, Value::UnsignedShort}},
        };
        // Extensions hold elements of other schemas, checked by their own types when known.
        t["Extensions"] = {{}, Value::Any};
        return t;
    }();
    return types;
}

inline bool isDouble(const std::string& text) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        // stod stops at the first character it cannot use, so "12.5x" reads 4 of 5 characters and
        // the length comparison below refuses it. Text without a number, or out of range, throws
        // and counts as no double.
        std::stod(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

inline bool isWhole(const std::string& text, long most, long least = 0) {
    // Digits only, so signs and spaces fail, and at most six of them, which keeps stol from
    // overflowing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
        return false;
    const long value = std::stol(text);
    return value >= least && value <= most;
}

// xsd:dateTime as the documents write it: "YYYY-MM-DDTHH:MM:SSZ".
inline bool isDateTime(const std::string& text) {
    if (text.size() != 20) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A 'd' stands for any digit and every other character for itself. The length test above
        // keeps the index inside the pattern. Only the form is tested, not whether the month or
        // hour exists.
        const char expected = "dddd-dd-ddTdd:dd:ddZ"[i];
        if (expected == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != expected)
            return false;
    }
    return true;
}

inline bool valueFits(Value value, const std::string& text) {
    switch (value) {
        case Value::Double:
            return isDouble(text);
        case Value::DateTime:
            return isDateTime(text);
        case Value::UnsignedByte:
            // The lower bound of 1 refuses a heart rate of 0.
            return isWhole(text, 255, 1);
        case Value::UnsignedShort:
            return isWhole(text, 65535);
        case Value::Intensity:
            return text == "Active" || text == "Resting";
        case Value::Trigger:
            return text == "Manual" || text == "Distance" || text == "Location" || text == "Time" ||
                   text == "HeartRate";
        case Value::Text:
        case Value::Any:
        case Value::None:
            return true;
    }
    return false;
}

// Appends and carries on instead of stopping, so one run can show several departures. The path
// holds names without positions: two faulty laps give the same path.
inline void check(const Element& e, const std::string& path, std::vector<std::string>& problems) {
    const auto& types = elementTypes();
    const auto found = types.find(e.name);
    if (found == types.end()) {
        problems.push_back(path + ": no such element in the schema");
        return;
    }
    const ElementType& type = found->second;
    // Has to come before the empty-sequence test, which would report the children as elements
    // inside a simple value. Children with a type of their own, such as ns3:TPX, are checked;
    // others pass unseen.
    if (type.value == Value::Any) {
        for (const auto& c : e.children) {
            if (types.count(c->name)) check(*c, path + "/" + c->name, problems);
        }
        return;
    }
    if (type.sequence.empty()) {
        if (!e.children.empty()) problems.push_back(path + ": a simple value holds elements");
        if (!valueFits(type.value, e.text))
            problems.push_back(path + ": \"" + e.text + "\" is not of its type");
        return;
    }
    // Walk the children through the sequence: each particle takes its run of elements.
    std::size_t next = 0;
    // `next` never moves back. With TotalTimeSeconds, Calories, DistanceMeters in a Lap,
    // DistanceMeters is reported missing at its turn, Calories is taken, and then no later
    // particle matches the stray DistanceMeters. The walk sticks there, so the required elements
    // after it are reported missing as well.
    for (const Particle& particle : type.sequence) {
        int count = 0;
        while (next < e.children.size() && e.children[next]->name == particle.name) {
            check(*e.children[next], path + "/" + particle.name, problems);
            ++count;
            ++next;
        }
        if (count < particle.min) problems.push_back(path + ": " + particle.name + " is missing");
        // Surplus elements were already taken by the loop above, so they are reported as too many
        // and not as out of order.
        if (particle.max != kMany && count > particle.max)
            problems.push_back(path + ": " + particle.name + " more than " + std::to_string(particle.max) +
                               " times");
    }
    // Names only the first child left over; it and those after it have not been checked
    // themselves.
    if (next < e.children.size())
        problems.push_back(path + ": " + e.children[next]->name + " is out of the schema's order or unknown");
}

// Every departure of a document from the schema's structure; empty for a sound document.
inline std::vector<std::string> problemsOf(std::string_view document) {
    std::string problem;
    const auto root = Reader(document).read(problem);
    if (!root) return {"not well-formed XML: " + problem};
    std::vector<std::string> problems;
    if (root->name != "TrainingCenterDatabase") return {"the root is " + root->name};
    // operator[] adds an empty string for a missing xmlns, which then fails the comparison like a
    // wrong one.
    if (root->attributes["xmlns"] != "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2")
        problems.push_back("the root is not in the schema's namespace");
    check(*root, root->name, problems);
    // The type table knows nothing of attributes, so the two that are required are looked up here.
    for (const Element* activities : root->all("Activities")) {
        for (const Element* activity : activities->all("Activity")) {
            const auto sport = activity->attributes.find("Sport");
            static const std::set<std::string> kSports = {"Running", "Biking", "Other"};
            if (sport == activity->attributes.end() || !kSports.count(sport->second))
                problems.push_back("an Activity without a Sport of Running, Biking or Other");
            for (const Element* lap : activity->all("Lap")) {
                const auto start = lap->attributes.find("StartTime");
                if (start == lap->attributes.end() || !isDateTime(start->second))
                    problems.push_back("a Lap without its StartTime");
            }
        }
    }
    return problems;
}

// Null for a malformed document, with the reason dropped. Nothing is checked against the schema;
// problemsOf does that.
inline std::unique_ptr<Element> parse(std::string_view document) {
    std::string problem;
    return Reader(document).read(problem);
}

}  // namespace pacelink::exporter::tcxcheck
