// The display tree: placement through ancestors, boxes, the order of children and the
// ownership rules that make late handles harmless.

#include <gtest/gtest.h>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"

namespace pacelink::display {
namespace {

// The edges are compared within a few units in the last place, because the boxes come out of
// repeated multiplications by scales and by factors such as 0.55, which a double does not hold
// exactly. The computed box goes first and the expected one second.
void expectBounds(const Bounds& actual, const Bounds& expected) {
    EXPECT_DOUBLE_EQ(actual.xMin, expected.xMin);
    EXPECT_DOUBLE_EQ(actual.yMin, expected.yMin);
    EXPECT_DOUBLE_EQ(actual.xMax, expected.xMax);
    EXPECT_DOUBLE_EQ(actual.yMax, expected.yMax);
}

TEST(DisplayTreeTest, ContentBoxesFollowEveryAncestor) {
    struct Case {
        const char* name;
        double outerX, outerY, outerScale;
        double innerX, innerY, innerScale;
        double rectX, rectY, anchorX, anchorY, rectScale;
        Bounds expected;  // of a 40 by 20 rectangle
    };
    // Positions and scales nest from the outermost group inwards: content = outer + outerScale *
    // (inner + innerScale * (rect + rectScale * local)). In the last row the inner group's 10
    // becomes 20 under the outer scale of 2 and the rectangle grows to 80 by 40, so it covers
    // 20..100 by 20..60. A rectangle's own scale does not move its x and y: in "scales multiply"
    // the groups cancel out to 1, and the tripled rectangle still starts at 100, 50.
    const std::vector<Case> cases = {
        {"plain", 0, 0, 1, 0, 0, 1, 100, 50, 0.5, 0.5, 1, {80, 40, 120, 60}},
        {"top left anchor", 0, 0, 1, 0, 0, 1, 100, 50, 0, 0, 1, {100, 50, 140, 70}},
        {"bottom right anchor", 0, 0, 1, 0, 0, 1, 100, 50, 1, 1, 1, {60, 30, 100, 50}},
        {"moved groups add up", 10, 20, 1, 5, 5, 1, 100, 50, 0, 0, 1, {115, 75, 155, 95}},
        {"own scale around the anchor", 0, 0, 1, 0, 0, 1, 100, 50, 0.5, 0.5, 2, {60, 30, 140, 70}},
        {"group scale moves and grows", 10, 0, 2, 0, 0, 1, 100, 50, 0, 0, 1, {210, 100, 290, 140}},
        {"scales multiply", 0, 0, 2, 0, 0, 0.5, 100, 50, 0, 0, 3, {100, 50, 220, 110}},
        {"inner group moves in scaled units", 0, 0, 2, 10, 10, 1, 0, 0, 0, 0, 1, {20, 20, 100, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outer = std::make_shared<Group>();
        outer->x = c.outerX;
        outer->y = c.outerY;
        outer->xScale = outer->yScale = c.outerScale;
        auto inner = outer->make<Group>();
        inner->x = c.innerX;
        inner->y = c.innerY;
        inner->xScale = inner->yScale = c.innerScale;
        auto rect = inner->make<Rect>(40, 20);
        rect->x = c.rectX;
        rect->y = c.rectY;
        rect->anchorX = c.anchorX;
        rect->anchorY = c.anchorY;
        rect->xScale = rect->yScale = c.rectScale;

        expectBounds(rect->contentBounds(), c.expected);
        // The anchor is the local origin, and the conversions are each other's inverse.
        const Point anchor = rect->localToContent({0, 0});
        // This works back from the expected box to the anchor point. In "plain" it gives 80 + 0.5
        // * 40 = 100 and 40 + 0.5 * 20 = 50, which is the rectangle's own position.
        const Point expectedAnchor = {c.expected.xMin + c.anchorX * c.expected.width(),
                                      c.expected.yMin + c.anchorY * c.expected.height()};
        EXPECT_DOUBLE_EQ(anchor.x, expectedAnchor.x);
        EXPECT_DOUBLE_EQ(anchor.y, expectedAnchor.y);
        // The point may lie outside the rectangle, as x = 7 does when anchorX is 1, so neither
        // conversion may clamp to the box.
        const Point back = rect->contentToLocal(rect->localToContent({7, -3}));
        EXPECT_DOUBLE_EQ(back.x, 7);
        EXPECT_DOUBLE_EQ(back.y, -3);
    }
}

TEST(DisplayTreeTest, AMirroredScaleStillGivesAnOrderedBox) {
    auto rect = std::make_shared<Rect>(40, 20);
    rect->anchorX = 0;
    rect->xScale = -1;
    // Mirroring turns the local 0..40 into 0..-40, and the two ends must be swapped to keep xMin
    // below xMax. The vertical -10..10 comes from anchorY, which still has its default of one
    // half.
    expectBounds(rect->contentBounds(), {-40, -10, 0, 10});
    rect->xScale = 0;  // a zero scale must not divide by zero on the way back
    const Point local = rect->contentToLocal({5, 5});
    // Every local x lands on the same content x under a zero scale, so there is no true answer and
    // 0 is the agreed one. The y axis is converted on its own and is unaffected.
    EXPECT_DOUBLE_EQ(local.x, 0);
    EXPECT_DOUBLE_EQ(local.y, 5);
}

TEST(DisplayTreeTest, GroupBoundsAreTheUnionOfPlacedChildren) {
    auto group = std::make_shared<Group>();
    // A group without children has an empty box, not a zero-sized one at its origin, which would
    // pull a parent's union towards that point.
    EXPECT_TRUE(group->localBounds().isEmpty());
    auto a = group->make<Rect>(10, 10);
    a->x = 5;
    a->y = 5;  // 0..10
    auto b = group->make<Image>("icon/back.png", 20, 10);
    b->anchorX = 0;
    b->anchorY = 0;
    b->x = 30;
    b->y = -20;
    b->xScale = 2;  // 30..70 by -20..-10
    auto nested = group->make<Group>();
    nested->x = 100;
    nested->yScale = 3;
    auto c = nested->make<Rect>(4, 4);  // 98..102 by -6..6
    group->make<Text>("", "", 12);      // an empty box does not stretch the union
    group->make<Group>();
    // Each edge comes from a different child: xMin 0 and yMax 10 from a, yMin -20 from b and xMax
    // 102 from the nested rectangle.
    expectBounds(group->localBounds(), {0, -20, 102, 10});

    // The group's own position and scale enter only in contentBounds: 1000 + 0.5 * 102 = 1051 on
    // the right, while y keeps its values because yScale is still 1.
    group->x = 1000;
    group->xScale = 0.5;
    expectBounds(group->contentBounds(), {1000, -20, 1051, 10});
}

TEST(DisplayTreeTest, TextBoxesAreEstimatedFromCodePointsSizeAndLines) {
    struct Case {
        const char* name;
        std::string text;
        double fontSize;
        double wrapWidth;
        double width, height;
    };
    // The estimate is 0.55 of the font size per code point and 1.2 of it per line. Twenty letters
    // at size 10 are 110 wide, which needs three lines of 50. A trailing new line opens one more
    // line, and an empty text still has the height of one.
    const std::vector<Case> cases = {
        {"one line", "Hello", 20, 0, 5 * 20 * 0.55, 20 * 1.2},
        {"code points, not bytes", "Привет", 10, 0, 6 * 10 * 0.55, 12},
        {"Chinese", "速度", 20, 0, 2 * 20 * 0.55, 24},
        {"empty", "", 16, 0, 0, 16 * 1.2},
        {"new lines", "ab\nabcd\n", 10, 0, 4 * 5.5, 3 * 12},
        {"wrapped to the width", std::string(20, 'x'), 10, 50, 50, 3 * 12},
        {"short text keeps the wrap width", "ok", 10, 50, 50, 12},
        {"wrap per paragraph", "xxxxxxxxxxxx\nx", 10, 50, 50, 3 * 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text text(c.text, "", c.fontSize);
        text.wrapWidth = c.wrapWidth;
        text.anchorX = 0;
        text.anchorY = 0;
        expectBounds(text.localBounds(), {0, 0, c.width, c.height});
        // Only the anchor changes here, so the box keeps its size and shifts: the local origin is
        // now the middle of its right edge.
        text.anchorX = 1;
        text.anchorY = 0.5;
        expectBounds(text.localBounds(), {-c.width, -c.height / 2, 0, c.height / 2});
    }
}

// Lists the children from the back to the front, the order in which the group keeps them.
std::vector<std::string> names(const Group& group) {
    std::vector<std::string> out;
    for (const auto& child : group.children()) out.push_back(child->name);
    return out;
}

std::shared_ptr<Rect> named(const std::string& name) {
    auto rect = std::make_shared<Rect>(1, 1);
    rect->name = name;
    return rect;
}

TEST(DisplayTreeTest, ChildrenKeepTheirOrderAndMoveBetweenGroups) {
    auto group = std::make_shared<Group>();
    auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
    group->insert(a);
    group->insert(b);
    group->insert(0, c);
    // An index past the end means the end.
    group->insert(99, d);
    EXPECT_EQ(names(*group), (std::vector<std::string>{"c", "a", "b", "d"}));

    a->toFront();
    EXPECT_EQ(names(*group), (std::vector<std::string>{"c", "b", "d", "a"}));
    d->toBack();
    EXPECT_EQ(names(*group), (std::vector<std::string>{"d", "c", "b", "a"}));
    group->insert(b);  // inserting a child again brings it to the top
    EXPECT_EQ(names(*group), (std::vector<std::string>{"d", "c", "a", "b"}));
    // The child is taken out before the index is applied: d, c, a, b without b is d, c, a, and
    // position 1 of that gives d, b, c, a.
    group->insert(1, b);
    EXPECT_EQ(names(*group), (std::vector<std::string>{"d", "b", "c", "a"}));

    auto other = std::make_shared<Group>();
    // Inserting into another group takes the child out of its old one, so it never has two
    // parents.
    other->insert(c);
    EXPECT_EQ(names(*group), (std::vector<std::string>{"d", "b", "a"}));
    EXPECT_EQ(c->parent(), other.get());
    // For an object that is not a child, indexOf answers the number of children, one past the last
    // valid index. Check for that before using the result.
    EXPECT_EQ(group->indexOf(c.get()), group->numChildren());

    group->remove(c.get());  // not a child here: nothing happens
    EXPECT_EQ(other->numChildren(), 1u);
    b->removeSelf();
    EXPECT_EQ(names(*group), (std::vector<std::string>{"d", "a"}));
    EXPECT_FALSE(b->isInTree());
    // Without a parent, both calls must do nothing instead of following a null pointer.
    b->removeSelf();
    b->toFront();
}

TEST(DisplayTreeTest, AGroupNeverEndsUpInsideItself) {
    auto outer = std::make_shared<Group>();
    auto inner = outer->make<Group>();
    // Accepting this would close a cycle: the shared pointers would keep both groups alive for
    // good, and a walk up the parents would not end. Self-insertion and null are ignored in the
    // same way.
    inner->insert(outer);
    outer->insert(outer);
    outer->insert(nullptr);
    EXPECT_EQ(outer->parent(), nullptr);
    EXPECT_EQ(inner->numChildren(), 0u);
    EXPECT_EQ(outer->numChildren(), 1u);
}

TEST(DisplayTreeTest, TheTreeOwnsItsObjectsAndOutsideHandlesAreWeak) {
    auto group = std::make_shared<Group>();
    Handle<Object> handle;
    {
        auto rect = group->make<Rect>(1, 1);
        handle = rect;
    }
    EXPECT_FALSE(handle.expired());
    // The temporary from lock() keeps the object alive while it removes itself. It was the last
    // owner, so the object dies at the end of this statement.
    handle.lock()->removeSelf();
    EXPECT_TRUE(handle.expired());

    // A child kept alive elsewhere forgets a group that died, instead of pointing at it.
    auto survivor = group->make<Rect>(1, 1);
    auto sibling = group->make<Rect>(1, 1);
    Handle<Object> siblingHandle = sibling;
    // Dropping this pointer leaves the group as the sibling's sole owner, so the group's end must
    // take the sibling with it, while the survivor is still held here.
    sibling.reset();
    group.reset();
    EXPECT_EQ(survivor->parent(), nullptr);
    EXPECT_TRUE(siblingHandle.expired());
    // The box is computed by walking up the parents, so a stale parent pointer would be followed
    // here. With none, the unit square is centred on the origin and ends at 0.5.
    EXPECT_DOUBLE_EQ(survivor->contentBounds().xMax, 0.5);

    auto holder = std::make_shared<Group>();
    auto kept = holder->make<Rect>(1, 1);
    holder->removeAll();
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(holder->numChildren(), 0u);
}

TEST(DisplayTreeTest, ShownMeansVisibleUpTheWholeChain) {
    auto outer = std::make_shared<Group>();
    auto inner = outer->make<Group>();
    auto rect = inner->make<Rect>(1, 1);
    EXPECT_TRUE(rect->isShown());
    outer->isVisible = false;
    EXPECT_FALSE(rect->isShown());
    outer->isVisible = true;
    rect->alpha = 0;  // transparency is for hit testing, not for being shown
    EXPECT_TRUE(rect->isShown());
    inner->isVisible = false;
    EXPECT_FALSE(rect->isShown());
    // The walk goes upwards only, so a hidden child does not hide its parent.
    EXPECT_TRUE(outer->isShown());
}

TEST(DisplayTreeTest, ListenersRunInTheOrderAddedUntilOneStops) {
    auto rect = std::make_shared<Rect>(1, 1);
    std::vector<std::string> calls;
    // The captures are by reference on purpose: a listener holding a copy of the shared pointer
    // would be owned by the object it keeps alive, and neither would be freed.
    rect->addTouchListener([&](const TouchEvent& e) {
        calls.push_back("first");
        EXPECT_EQ(e.target, rect.get());
        return false;
    });
    rect->addTouchListener([&](const TouchEvent&) {
        calls.push_back("second");
        return true;
    });
    rect->addTouchListener([&](const TouchEvent&) {
        calls.push_back("third");
        return true;
    });
    // The event is passed in empty, so it is deliverTouch that fills in the target. The result
    // tells whether a listener stopped the event.
    EXPECT_TRUE(rect->deliverTouch({}));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(rect->deliverTap({}));

    // A listener may clear the listeners, or add one, while they are being called.
    calls.clear();
    auto other = std::make_shared<Rect>(1, 1);
    other->addTapListener([&](const TapEvent&) {
        calls.push_back("clearing");
        // This destroys the stored listeners while one of them is running, and the next line still
        // uses its capture. Delivery therefore has to keep the running set alive until it is done.
        other->clearListeners();
        other->addTapListener([&](const TapEvent&) { return true; });
        return false;
    });
    other->addTapListener([&](const TapEvent&) {
        calls.push_back("still called this time");
        return false;
    });
    // False shows that the newly added listener was not called in this round, since it would have
    // returned true. It has its turn in the next delivery.
    EXPECT_FALSE(other->deliverTap({}));
    EXPECT_EQ(calls, (std::vector<std::string>{"clearing", "still called this time"}));
    EXPECT_TRUE(other->deliverTap({}));
    EXPECT_TRUE(other->hasTapListeners());
    EXPECT_FALSE(other->hasTouchListeners());
}

}  // namespace
}  // namespace pacelink::display
