#pragma once
// The arithmetic of a segmented program, shared by the program screens: which of the 20
// segments an elapsed time falls in, the settling time after a segment switch, and the
// bounds of the shift that the user's controls lay over a profile. Pure functions.

#include "app/plugins/ProgramProfiles.h"

namespace pacelink::plugins {

// Readings are ignored for this many seconds after a segment begins, while the machine
// moves to the new targets.
inline constexpr double kSettlingSeconds = 3;

// A segment lasts a twentieth of the duration.
double segmentLength(int durationSeconds);
// The segment, 1 to 20, that `elapsed` seconds fall in.
int segmentAt(int elapsed, int durationSeconds);
// Whether the current segment has run for more than the settling time.
bool isSettled(int elapsed, int durationSeconds);
// Whether more than the settling time of the current segment is left: the user programs
// take no reading in a segment's last seconds, where the next segment's targets are near.
bool isClearOfSegmentEnd(int elapsed, int durationSeconds);

// How far a profile may be shifted so that every one of its segments stays within the
// machine's range. A machine narrower than the profile's spread leaves no such shift: the
// bounds are then pinned to the low one, and the targets must be held to the machine's
// range where they are sent.
struct OffsetBounds {
    double low = 0;
    double high = 0;
};
OffsetBounds offsetBounds(const ProfileRow& profile, double machineLow, double machineHigh);
// An offset brought within the bounds: below the low one it is the low one, above the high
// one the high one.
double limitOffset(double offset, const OffsetBounds& bounds);

}  // namespace pacelink::plugins
