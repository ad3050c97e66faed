/*
 * Divides a program's duration into equal segments and places an elapsed time among them;
 * separately, it works out how far a profile can be shifted on a given machine.
 */
#include "app/plugins/ProgramSegments.h"

#include <algorithm>
#include <cmath>

namespace pacelink::plugins {

double segmentLength(int durationSeconds) {
    return static_cast<double>(durationSeconds) / kSegments;
}

int segmentAt(int elapsed, int durationSeconds) {
    const double length = segmentLength(durationSeconds);
    if (!(length > 0)) return 1;
    // With 900 seconds a segment lasts 45: second 44 gives 1, second 45 gives 2, and second 900
    // gives 21, which the clamp brings back to 20.
    const int segment = static_cast<int>(std::floor(elapsed / length)) + 1;
    return std::clamp(segment, 1, kSegments);
}

bool isSettled(int elapsed, int durationSeconds) {
    const double length = segmentLength(durationSeconds);
    return length > 0 && std::fmod(static_cast<double>(elapsed), length) > kSettlingSeconds;
}

bool isClearOfSegmentEnd(int elapsed, int durationSeconds) {
    const double length = segmentLength(durationSeconds);
    return length > 0 && length - std::fmod(static_cast<double>(elapsed), length) > kSettlingSeconds;
}

OffsetBounds offsetBounds(const ProfileRow& profile, double machineLow, double machineHigh) {
    const auto [lowest, highest] = std::minmax_element(profile.begin(), profile.end());
    // A row running from 1 to 6 on a machine ranging from 1 to 10 gives bounds 0 and 4.
    OffsetBounds bounds{machineLow - *lowest, machineHigh - *highest};
    if (bounds.high < bounds.low) bounds.high = bounds.low;
    return bounds;
}

double limitOffset(double offset, const OffsetBounds& bounds) {
    if (offset < bounds.low) return bounds.low;
    if (offset > bounds.high) return bounds.high;
    return offset;
}

}  // namespace pacelink::plugins
