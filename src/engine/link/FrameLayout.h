#pragma once

// The lead bytes and run-state bits of the console's frames, shared by the reassembly and
// by the stand-in that speaks for machines of the fitness machine service. Both directions
// use the same two lead bytes: 0x40 leads the console's status frame and the app's user
// frame, 0x20 the console's data frame and the app's control frame. The simulated console
// keeps its own copy on purpose, as an independent second implementation.

#include <cstdint>

namespace pacelink::link {

inline constexpr std::uint8_t kStatusLead = 0x40;
inline constexpr std::uint8_t kDataLead = 0x20;

// The two run-state bits of a data frame's control byte and of a control frame.
inline constexpr std::uint8_t kRunStateBits = 0x03;
inline constexpr std::uint8_t kRunStateRunning = 0x01;
inline constexpr std::uint8_t kRunStatePaused = 0x02;

}  // namespace pacelink::link
