#include "engine/link/FrameAssembler.h"
#include "engine/link/FrameLayout.h"

namespace pacelink::link {

namespace {

constexpr std::size_t kStatusLength = 9;
constexpr std::size_t kDataLength = 12;

bool checksumHolds(std::span<const std::uint8_t> frame) {
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) sum += frame[i];
    return (sum & 0xFF) == frame.back();
}

}  // namespace

std::size_t FrameAssembler::frameLength(std::uint8_t lead) {
    switch (lead) {
        case kStatusLead:
            return kStatusLength;
        case kDataLead:
            return kDataLength;
        default:
            return 0;
    }
}

bool FrameAssembler::isFrame(std::span<const std::uint8_t> bytes) {
    return !bytes.empty() && frameLength(bytes.front()) == bytes.size() && checksumHolds(bytes);
}

std::vector<FrameAssembler::Frame> FrameAssembler::feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::vector<Frame> frames;
    // Consumed bytes are counted first and erased once at the end, so that a large piece
    // of noise costs one pass instead of one erase per byte.
    std::size_t start = 0;
    while (start < buffer_.size()) {
        const std::size_t length = frameLength(buffer_[start]);
        if (length == 0) {
            ++start;
            ++dropped_;
            continue;
        }
        if (buffer_.size() - start < length) break;
        const std::span<const std::uint8_t> candidate(buffer_.data() + start, length);
        if (checksumHolds(candidate)) {
            frames.emplace_back(candidate.begin(), candidate.end());
            start += length;
        } else {
            // The lead byte may have been noise; a real frame can begin inside this one.
            ++start;
            ++dropped_;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
    return frames;
}

void FrameAssembler::reset() {
    buffer_.clear();
    dropped_ = 0;
}

}  // namespace pacelink::link
