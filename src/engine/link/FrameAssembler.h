#pragma once
// The console's framing rule, and the reassembly of its frames from the byte stream of a
// serial-like radio link. Such modules cut the stream into notifications at arbitrary
// points, so a notification may hold part of a frame, several frames, or noise. A frame is known by its lead byte,
// which fixes its length (0x40: status, 9 bytes; 0x20: data, 12 bytes), and it is taken
// only when its last byte is the sum of the others modulo 256. Anything else is dropped a
// byte at a time until a frame lines up again.
//
// The app checks every frame it is handed by the same rule (`isFrame`), and the desktop's
// Bluetooth bridge and the headless driver's raw bytes both go through `feed`, so the rule
// exists once. Plain C++ with no platform headers. One assembler per connection, used from
// one thread; `reset` on every new connection.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pacelink::link {

class FrameAssembler {
public:
    using Frame = std::vector<std::uint8_t>;

    // The frame length that a lead byte announces, or 0 for a byte that starts no frame.
    static std::size_t frameLength(std::uint8_t lead);
    // The bytes are one whole frame: a lead that starts a frame, the length it announces
    // and a last byte that is the sum of the others modulo 256.
    static bool isFrame(std::span<const std::uint8_t> bytes);

    // Takes the next piece of the stream and returns the frames it completes, in order.
    std::vector<Frame> feed(std::span<const std::uint8_t> bytes);
    void reset();

    // Bytes kept for a frame that has not yet arrived whole.
    std::size_t pendingBytes() const { return buffer_.size(); }
    // Bytes thrown away since the last reset, for the diagnostic log.
    std::size_t droppedBytes() const { return dropped_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t dropped_ = 0;
};

}  // namespace pacelink::link
