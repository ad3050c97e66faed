#pragma once
// A fingerprint of everything in the display tree that changes what is drawn: the shape of
// the tree and, for every shown object, its placement, clip, look and current sprite frame. The
// window redraws only when the fingerprint moves, so an idle screen costs no painting at
// all, whatever woke the event loop. Plain C++; a walk over the tree on the event thread,
// a few microseconds for a screen.

#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace pacelink::desktop {

// One multiply a word, with the high bits folded back in: cheap enough to run over the
// whole tree each time the event loop goes idle. Each step is a bijection of the state, so
// a change of any one number always changes the result (a text, up to its hash).
class Hasher {
public:
    void add(std::uint64_t word) {
        value_ = (value_ ^ word) * 0x9E3779B97F4A7C15ULL;
        value_ ^= value_ >> 29;
    }
    void add(double number) { add(std::bit_cast<std::uint64_t>(number)); }
    void add(const std::string& text) { add(static_cast<std::uint64_t>(std::hash<std::string>{}(text))); }
    void add(const display::Color& color) {
        add(color.r);
        add(color.g);
        add(color.b);
        add(color.a);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

std::uint64_t treeSignature(const display::Group& root);

// Adds what a shape draws, apart from where: a rectangle's size and colours, a picture's
// file, a text and its font, a sprite's frame. Nothing for a group.
void addLook(const display::Object& object, Hasher& hash);

}  // namespace pacelink::desktop
