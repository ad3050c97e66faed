/*
 * Checks the line editors that QtTextFields lays over a host widget: where they sit, which events
 * they raise and when they go away. A field is created from a spec in content units, and a mapping
 * function turns that spec into a rectangle in the host. Typing is simulated on the real editor,
 * and the recorded events are compared in full, each with the text it carried. Focus needs an
 * active window, so the fixture shows and activates the host before a test body runs.
 */
#include "desktop/adapters/QtTextFields.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "engine/headless/RecordingLog.h"
#include "support/EventLoop.h"

namespace pacelink::desktop {
namespace {

using Phase = ports::TextFieldPhase;
using Event = std::pair<Phase, std::string>;

// A content area drawn at twice its size, like a window that letterboxes it.
QRect atDoubleSize(const ports::TextFieldSpec& fieldOptions) {
    // The spec's x and y are the field's centre, so half the size comes off before doubling: x 200
    // with width 160 gives (200 - 80) * 2 = 240, and y 100 with height 30 gives (100 - 15) * 2 =
    // 170.
    return QRect(static_cast<int>((fieldOptions.x - fieldOptions.width / 2) * 2),
                 static_cast<int>((fieldOptions.y - fieldOptions.height / 2) * 2), static_cast<int>(fieldOptions.width * 2),
                 static_cast<int>(fieldOptions.height * 2));
}

class QtTextFieldsTest : public ::testing::Test {
protected:
    QtTextFieldsTest() {
        host.resize(800, 600);
        host.show();
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        // EXPECT and not ASSERT, because ASSERT returns from the function and does not compile in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    ports::TextFieldSpec fieldOptions(const std::string& name,
                              ports::TextFieldKind kind = ports::TextFieldKind::Plain) {
        ports::TextFieldSpec s;
        s.name = name;
        s.x = 200;
        s.y = 100;
        s.width = 160;
        s.height = 30;
        s.fontSize = 15;
        s.kind = kind;
        return s;
    }

    ports::TextField::Listener recordInto(std::vector<Event>& events) {
        // The vector is held by reference, so it has to be declared before the field that reports
        // into it.
        return [&events](Phase phase, const std::string& text) { events.emplace_back(phase, text); };
    }

    QLineEdit* editorOf(const std::shared_ptr<ports::TextField>& field) {
        // The cast is unchecked and holds only for fields that a QtTextFields made.
        return static_cast<QtTextField*>(field.get())->editor();
    }

    virtualports::RecordingLog log;
    ports::ErrorGuard guard{log};
    // Declared before the fields, so it is destroyed after them and they never outlive their host.
    QWidget host;
    QtTextFields fields{guard, &host, atDoubleSize};
};

TEST_F(QtTextFieldsTest, SitsWhereTheMappingPutsItWithAScaledFont) {
    auto plain = fields.create(fieldOptions("name"), nullptr);
    auto secret = fields.create(fieldOptions("password", ports::TextFieldKind::Secure), nullptr);
    QLineEdit* editor = editorOf(plain);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), QRect(240, 170, 320, 60));
    // The font follows the mapping's scale: a width of 160 became 320, so size 15 becomes 30.
    EXPECT_EQ(editor->font().pixelSize(), 30);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(editorOf(secret)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->parentWidget(), &host);
}

TEST_F(QtTextFieldsTest, TypingRaisesBeganEditingSubmittedAndEnded) {
    std::vector<Event> events;
    auto field = fields.create(fieldOptions("name"), recordInto(events));
    field->setText("A");  // the app's own text is no edit
    QLineEdit* editor = editorOf(field);
    editor->setFocus();
    ASSERT_TRUE(testing::spinUntil([&] { return editor->hasFocus(); }));
    // setText() left the cursor at the end, so the keys extend "A" to "An" and then "Ann", with
    // one Editing event for each.
    QTest::keyClicks(editor, "nn");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return submits but leaves the focus where it is; losing the focus is what raises Ended.
    fields.clearFocus();
    testing::drainEvents();
    EXPECT_EQ(events, (std::vector<Event>{{Phase::Began, "A"},
                                          {Phase::Editing, "An"},
                                          {Phase::Editing, "Ann"},
                                          {Phase::Submitted, "Ann"},
                                          {Phase::Ended, "Ann"}}));
    EXPECT_EQ(field->text(), "Ann");
}

TEST_F(QtTextFieldsTest, AFieldRemovedFromItsOwnListenerFallsSilent) {
    std::vector<Event> events;
    // Declared ahead of its creation so that the listener can capture it by reference; a copy
    // taken at that point would still be null.
    std::shared_ptr<ports::TextField> field;
    field = fields.create(fieldOptions("name"), [&](Phase phase, const std::string& text) {
        events.emplace_back(phase, text);
        // This runs inside the editor's own handling of the Return key, so the editor has to
        // survive until that handling is over.
        if (phase == Phase::Submitted) field->remove();
    });
    QLineEdit* editor = editorOf(field);
    editor->setFocus();
    ASSERT_TRUE(testing::spinUntil([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Return);
    // A field still connected would raise Ended here; the expected list stops at Submitted.
    fields.clearFocus();
    testing::drainEvents();
    EXPECT_EQ(events,
              (std::vector<Event>{{Phase::Began, ""}, {Phase::Editing, "x"}, {Phase::Submitted, "x"}}));
    // The text must stay readable although the editor is gone.
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(host.findChildren<QLineEdit*>().size(), 0);
}

TEST_F(QtTextFieldsTest, DroppingTheFieldRemovesItsOverlay) {
    auto field = fields.create(fieldOptions("name"), nullptr);
    ASSERT_EQ(host.findChildren<QLineEdit*>().size(), 1);
    // Letting go of the pointer has to be enough, without remove(). The check follows a drain, so
    // the editor may be deleted from the loop.
    field.reset();
    testing::drainEvents();
    EXPECT_EQ(host.findChildren<QLineEdit*>().size(), 0);
}

TEST_F(QtTextFieldsTest, FollowsTheHostWhenItIsResized) {
    // The mapping reads the host's size, as the window's letterboxing does.
    QtTextFields following(guard, &host, [this](const ports::TextFieldSpec& s) {
        // Here x and y are scaled as the top left corner, without the centring of atDoubleSize. A
        // host 800 wide gives a scale of 2 and an editor width of 320; at 1200 the scale is 3,
        // giving 480 and a font of 45.
        const double scale = host.width() / 400.0;
        return QRect(static_cast<int>(s.x * scale), static_cast<int>(s.y * scale),
                     static_cast<int>(s.width * scale), static_cast<int>(s.height * scale));
    });
    auto field = following.create(fieldOptions("name"), nullptr);
    QLineEdit* editor = editorOf(field);
    EXPECT_EQ(editor->width(), 320);
    // The test does not tell the fields about the new size; they have to notice the host's resize
    // themselves.
    host.resize(1200, 900);
    testing::drainEvents();
    EXPECT_EQ(editor->width(), 480);
    EXPECT_EQ(editor->font().pixelSize(), 45);
}

}  // namespace
}  // namespace pacelink::desktop
