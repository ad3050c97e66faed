/*
 * Gathers bytes in partial_ across calls to feed, so a line split over several reads comes out
 * whole from the call that brings its newline.
 */
#include "desktop/bridges/LineBuffer.h"

namespace pacelink::desktop {

namespace {

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> LineBuffer::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (const char c : bytes) {
        if (c == '\n') {
            if (!skipping_) {
                std::string line = trimmed(partial_);
                if (!line.empty()) lines.push_back(std::move(line));
            }
            partial_.clear();
            skipping_ = false;
            continue;
        }
        if (skipping_) continue;
        // Tested before the byte is added: a line of 1024 bytes passes, and byte 1025 discards it.
        // Blanks count too, since trimming happens only at the newline.
        if (partial_.size() >= kLongestLine) {
            partial_.clear();
            skipping_ = true;
            ++dropped_;
            continue;
        }
        partial_ += c;
    }
    return lines;
}

// The count of dropped lines survives a reset.
void LineBuffer::reset() {
    partial_.clear();
    skipping_ = false;
}

}  // namespace pacelink::desktop
