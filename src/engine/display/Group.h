#pragma once
// A group holds children drawn in insertion order: the last child is on top. Removing a
// group removes its children with it.
//
// A group may clip: with `clip` set, its children show only inside that box of the
// group's local coordinates. What lies outside is neither drawn nor hit, and inspection
// reports only the part inside; the group's own box shrinks to the clip as well. Clips of
// nested groups add up, each cutting what the outer ones left.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/display/Object.h"

namespace pacelink::display {

class Group : public Object {
public:
    ~Group() override;
    Kind kind() const override { return Kind::Group; }
    Bounds localBounds() const override;

    // Appends a child on top; a child that had another parent moves here, and a child of
    // this group moves to the top. A group is never put inside itself or its descendants.
    void insert(std::shared_ptr<Object> child);
    // Inserts at a position from 0 (bottom), counted after the child has left its old
    // place; a position past the end appends.
    void insert(std::size_t index, std::shared_ptr<Object> child);
    void remove(Object* child);
    void removeAll();

    // Creates an object of kind T with the given constructor arguments and appends it.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        insert(child);
        return child;
    }

    const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
    std::size_t numChildren() const { return children_.size(); }
    std::size_t indexOf(const Object* child) const;  // numChildren() when absent

    void moveToFront(Object* child);
    void moveToBack(Object* child);

    std::optional<Bounds> clip;

private:
    bool wouldCycle(const Object* child) const;

    std::vector<std::shared_ptr<Object>> children_;
};

}  // namespace pacelink::display
