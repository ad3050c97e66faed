// The reassembly of console frames from a radio link's notifications, fed arbitrary pieces.
//
// The input is a run of pieces, each a length byte and that many bytes of the stream (the
// length taken modulo 64, so pieces stay notification-sized); the length byte 0xFF is a new
// connection instead, which resets the assembler. Every frame that comes out must have a
// lead byte that starts a frame, the length that lead announces and a checksum that holds.
// Beyond that, where the stream is cut must not matter: a second assembler given each
// connection's bytes in one piece gives the same frames, keeps the same bytes pending and
// drops the same bytes, and every byte is either in a frame, dropped or pending.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/link/FrameAssembler.h"
#include "engine/link/Hex.h"

namespace pacelink::fuzz {
namespace {

using link::FrameAssembler;

constexpr std::uint8_t kResetByte = 0xFF;
constexpr std::size_t kMaxPiece = 64;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz: the frame assembler broke its contract: %s\n", what);
    std::abort();
}

void checkFrame(const FrameAssembler::Frame& frame) {
    if (frame.empty()) broken("an empty frame");
    if (FrameAssembler::frameLength(frame[0]) == 0) broken("a frame with a lead that starts none");
    if (frame.size() != FrameAssembler::frameLength(frame[0])) broken("a frame of the wrong length");
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
    if ((sum & 0xFF) != frame.back()) broken("a frame whose checksum does not hold");
    // The bridge hands frames to the app as hex text, which must read back the same.
    if (link::fromHex(link::toHex(frame)) != frame) broken("a frame that does not survive hex text");
}

// One connection: the pieces fed one by one, and the same bytes kept for the check.
class Connection {
public:
    void feed(std::span<const std::uint8_t> piece) {
        bytes_.insert(bytes_.end(), piece.begin(), piece.end());
        for (FrameAssembler::Frame& frame : pieced_.feed(piece)) {
            checkFrame(frame);
            frames_.push_back(std::move(frame));
        }
    }

    void end() {
        FrameAssembler whole;
        if (whole.feed(bytes_) != frames_) broken("the frames depend on where the stream is cut");
        if (whole.pendingBytes() != pieced_.pendingBytes()) broken("the pending bytes depend on the cuts");
        if (whole.droppedBytes() != pieced_.droppedBytes()) broken("the dropped bytes depend on the cuts");
        std::size_t inFrames = 0;
        for (const FrameAssembler::Frame& frame : frames_) inFrames += frame.size();
        if (inFrames + pieced_.droppedBytes() + pieced_.pendingBytes() != bytes_.size()) {
            broken("bytes went missing or were counted twice");
        }
        pieced_.reset();
        bytes_.clear();
        frames_.clear();
    }

private:
    FrameAssembler pieced_;
    std::vector<std::uint8_t> bytes_;
    std::vector<FrameAssembler::Frame> frames_;
};

}  // namespace
}  // namespace pacelink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pacelink::fuzz::Connection connection;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t head = data[at++];
        if (head == pacelink::fuzz::kResetByte) {
            connection.end();
            continue;
        }
        const std::size_t length = std::min<std::size_t>(head % pacelink::fuzz::kMaxPiece, size - at);
        connection.feed({data + at, length});
        at += length;
    }
    connection.end();
    return 0;
}
