/*
 * Walks the display tree depth first and folds what it reads into one 64-bit number, so two states
 * of the screen can be compared without keeping a copy of either. treeSignature owns the Hasher,
 * and visit passes it by reference from node to node, handing non-groups to addLook. Each add
 * mixes into the state left by the one before, so the order of the calls is part of the result.
 */
#include "desktop/canvas/TreeSignature.h"

#include "engine/display/Shapes.h"
#include "engine/display/Sprite.h"

namespace pacelink::desktop {

namespace {

void visit(const display::Object& object, Hasher& hash) {
    // The address stands for identity: swapping a child for an equal one at another address still
    // moves the result. It also means that signatures compare only within one run of the program.
    hash.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&object)));
    hash.add(static_cast<std::uint64_t>(object.isVisible));
    // What is hidden draws nothing, so its changes need no repaint.
    if (!object.isVisible) return;
    hash.add(object.x);
    hash.add(object.y);
    hash.add(object.anchorX);
    hash.add(object.anchorY);
    hash.add(object.xScale);
    hash.add(object.yScale);
    hash.add(object.alpha);
    if (object.kind() != display::Kind::Group) {
        addLook(object, hash);
        return;
    }
    const auto& group = static_cast<const display::Group&>(object);
    // Whether there is a clip goes in first, so a missing clip and one with all bounds at zero
    // give different input.
    hash.add(static_cast<std::uint64_t>(group.clip.has_value()));
    if (group.clip) {
        hash.add(group.clip->xMin);
        hash.add(group.clip->yMin);
        hash.add(group.clip->xMax);
        hash.add(group.clip->yMax);
    }
    const auto& children = group.children();
    // The count marks where a group ends. Without it, A holding B followed by a sibling C would
    // feed the same words as A holding both B and C.
    hash.add(static_cast<std::uint64_t>(children.size()));
    for (const auto& child : children) visit(*child, hash);
}

}  // namespace

void addLook(const display::Object& object, Hasher& hash) {
    // The casts rely on kind() matching the concrete type. A kind with no case here adds nothing,
    // so a change in its look would go unnoticed.
    switch (object.kind()) {
        case display::Kind::Group:
            break;
        case display::Kind::Rect: {
            const auto& rect = static_cast<const display::Rect&>(object);
            hash.add(rect.width);
            hash.add(rect.height);
            hash.add(rect.fill);
            hash.add(rect.cornerRadius);
            hash.add(rect.strokeWidth);
            hash.add(rect.stroke);
            break;
        }
        case display::Kind::Image: {
            const auto& image = static_cast<const display::Image&>(object);
            hash.add(image.path);
            hash.add(image.width);
            hash.add(image.height);
            hash.add(static_cast<std::uint64_t>(image.fillEffect));
            break;
        }
        case display::Kind::Text: {
            const auto& text = static_cast<const display::Text&>(object);
            hash.add(text.text);
            hash.add(text.font);
            hash.add(text.fontSize);
            hash.add(text.color);
            hash.add(static_cast<std::uint64_t>(text.align));
            hash.add(text.wrapWidth);
            hash.add(static_cast<std::uint64_t>(text.face));
            break;
        }
        case display::Kind::Sprite: {
            const auto& sprite = static_cast<const display::Sprite&>(object);
            hash.add(sprite.sheet().image);
            hash.add(static_cast<std::uint64_t>(sprite.sheetFrame()));
            break;
        }
    }
}

std::uint64_t treeSignature(const display::Group& root) {
    Hasher hash;
    visit(root, hash);
    return hash.value();
}

}  // namespace pacelink::desktop
