#pragma once
// A fingerprint of everything in the display tree that changes what is drawn: the shape of
// the tree and, for every shown object, its placement, look and current sprite frame. The
// window repaints only when the fingerprint moves, so an idle screen costs no painting at
// all, whatever woke the event loop. Plain C++; a walk over the tree on the event thread,
// a few microseconds for a screen.

#include <cstdint>

#include "engine/display/Group.h"

namespace pacelink::desktop {

std::uint64_t treeSignature(const display::Group& root);

}  // namespace pacelink::desktop
