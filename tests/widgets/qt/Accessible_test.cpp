// What assistive technology and the keyboard get from a TesselWidget, under
// Qt's offscreen platform: the accessible tree (children, roles, names,
// states, rectangles, the press action, and how they follow changes) and the
// keyboard on the window's Tab chain, with the focus ring's pixels.
#include <gtest/gtest.h>
#include <tessel/qt/TesselWidget.h>

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include "Toolbar.h"
#include "WidgetTestSupport.h"

namespace tessel::test {
namespace {

// Qt hands accessibility events on only while a bridge is active, which the
// offscreen platform never is: the events are seen end to end through AT-SPI
// (tests/widgets/qt_atspi).
using AccessibleTest = QtTest;

TEST_F(AccessibleTest, TheTreeNamesEachButtonWithItsRoleStatesAndPlace) {
    Shown shown = ShowToolbar();
    tessel::Control c = shown.Bar->control();
    // The art has no disabled frame: the control says so once, answered here.
    tessel::TesselWidget::host().OnMessageBox([](const std::string&) { return true; }, true);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(shown.Bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    ASSERT_EQ(bar->childCount(), 3);

    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Toolbar") << "a tool bar the program did not name";
    struct Expected {
        const char* Name;  // label, else tooltip, else the button's name
        QAccessible::Role Role;
        const char* Description;  // the tooltip, when it says more than the name
        const ButtonPlace& Place;
    };
    const Expected expected[] = {
        {"Alpha tip", QAccessible::Button, "", ButtonA},
        {"B", QAccessible::CheckBox, "", ButtonB},
        {"Go", QAccessible::Button, "Go further", ButtonC},
    };
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        QAccessibleInterface* child = bar->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_TRUE(child->isValid());
        EXPECT_EQ(child->text(QAccessible::Name).toStdString(), e.Name);
        EXPECT_EQ(child->role(), e.Role) << e.Name;
        EXPECT_EQ(child->text(QAccessible::Description).toStdString(), e.Description);
        EXPECT_EQ(child->rect(), QRect(shown.Bar->mapToGlobal(QPoint(e.Place.X, e.Place.Y)),
                                       QSize(e.Place.WidthPx, e.Place.HeightPx)));
        EXPECT_EQ(child->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(child), i);
        EXPECT_EQ(bar->child(i), child) << "one interface per button, kept";
        EXPECT_EQ(bar->childAt(child->rect().center().x(), child->rect().center().y()), child);
        const QAccessible::State state = child->state();
        EXPECT_FALSE(state.disabled || state.invisible || state.focused || state.checked);
        EXPECT_TRUE(state.focusable);
        EXPECT_EQ(bool(state.checkable), e.Role == QAccessible::CheckBox);
        ASSERT_NE(child->actionInterface(), nullptr);
        EXPECT_EQ(child->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }

    // States follow the control, with events.
    c.Call("SetButtonState", {"A", 1, true});
    c.Call("SetButtonState", {"C", 3, true});
    EXPECT_TRUE(bar->child(0)->state().disabled);
    EXPECT_TRUE(bar->child(2)->state().invisible);
    EXPECT_EQ(bar->childAt(bar->child(2)->rect().center().x(), bar->child(2)->rect().center().y()), nullptr)
        << "a hidden button is at no point";
    c.Call("SetButtonToolTip", {"B", "Bold"});
    c.Call("SetButtonState", {"A", 0, true});  // a step: the view is looked at again
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name).toStdString(), "Bold");
    shown.Bar->setAccessibleName("Format");
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Format");

    // The press action clicks through PressButton: the toggle goes on.
    std::vector<std::string> pressed;
    c.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, std::vector<std::string>{"B"});
    EXPECT_TRUE(bar->child(1)->state().checked);

    // Another form: new children. A radio group's members are radio buttons
    // in a grouping of their own, where the group's first member is.
    c.Call("StartForm", {"Align"});
    c.Call("AddButton", {"Cut", "2,a.bmp,4,4"});
    c.Call("AddButton", {"Left", "2,a.bmp,44,4"});
    c.Call("AddButton", {"Centre", "2,a.bmp,84,4"});
    c.Call("AddButton", {"Right", "2,a.bmp,124,4"});
    c.Call("EndForm");
    c.Call("SetButtonGroup", {"Left;Centre;Right"});
    // A label that the tooltip repeats describes nothing.
    c.Call("SetButtonLabel", {"Left", "Left"});
    c.Call("SetButtonToolTip", {"Left", "left "});
    QAccessibleInterface* oldChild = bar->child(0);
    const QAccessible::Id oldId = QAccessible::uniqueId(oldChild);
    c.Call("OpenForm", {"Align"});
    ASSERT_EQ(bar->childCount(), 2);
    EXPECT_EQ(bar->child(0)->role(), QAccessible::Button);
    QAccessibleInterface* group = bar->child(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(group), 1);
    ASSERT_EQ(group->childCount(), 3);
    const char* members[] = {"Left", "Centre", "Right"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* member = group->child(i);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->role(), QAccessible::RadioButton);
        EXPECT_EQ(member->text(QAccessible::Name).toStdString(), members[i]);
        EXPECT_EQ(member->text(QAccessible::Description).toStdString(), "") << "the same text twice";
        EXPECT_EQ(member->parent(), group);
        EXPECT_EQ(group->indexOfChild(member), i);
        EXPECT_EQ(bar->childAt(member->rect().center().x(), member->rect().center().y()), group);
        EXPECT_EQ(group->childAt(member->rect().center().x(), member->rect().center().y()), member);
    }
    EXPECT_EQ(group->rect(), group->child(0)->rect().united(group->child(2)->rect()));
    EXPECT_EQ(QAccessible::accessibleInterface(oldId), nullptr) << "the old form's children went";
}

TEST_F(AccessibleTest, TabEntersTheToolbarKeysMoveAndClickAndTabHandsTheFocusOn) {
    Shown shown = ShowToolbar();
    auto* before = new QLineEdit(shown.Window.get());
    before->setGeometry(200, 0, 90, 20);
    auto* after = new QLineEdit(shown.Window.get());
    after->setGeometry(200, 70, 90, 20);
    before->show();
    after->show();
    QWidget::setTabOrder(before, shown.Bar);
    QWidget::setTabOrder(shown.Bar, after);
    shown.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.Window.get()));
    Settle();
    tessel::Control c = shown.Bar->control();
    std::vector<std::string> pressed;
    c.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });
    EXPECT_EQ(shown.Bar->focusPolicy(), Qt::TabFocus);

    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return before->hasFocus(); }));
    const Pixels plain = WidgetPixels(*shown.Bar);
    tessel::Host& host = tessel::TesselWidget::host();
    auto focused = [&] {
        const auto focus = host.Focus();
        return focus ? focus->Button : std::string();
    };

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(shown.Bar->hasFocus());
    EXPECT_EQ(focused(), "A");
    Settle();
    // The ring: dots one pixel inside A, every other pixel, black or white.
    const int ringX = ButtonA.X + 1, ringY = ButtonA.Y + 1;
    Pixels ringed = WidgetPixels(*shown.Bar);
    EXPECT_TRUE(ringed.At(ringX, ringY) == 0x000000 || ringed.At(ringX, ringY) == 0xFFFFFF);
    EXPECT_NE(ringed.At(ringX, ringY), plain.At(ringX, ringY));
    EXPECT_EQ(ringed.At(ringX + 1, ringY), plain.At(ringX + 1, ringY)) << "dotted";
    EXPECT_EQ(ringed.At(ButtonA.X, ButtonA.Y), plain.At(ButtonA.X, ButtonA.Y)) << "one pixel inside";

    QTest::keyClick(shown.Bar, Qt::Key_Right);
    EXPECT_EQ(focused(), "B");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(shown.Bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 3);
    ASSERT_NE(bar->child(0), nullptr);
    ASSERT_NE(bar->child(1), nullptr);
    EXPECT_TRUE(bar->child(1)->state().focused);
    EXPECT_EQ(bar->focusChild(), bar->child(1));
    QTest::keyClick(shown.Bar, Qt::Key_Space);
    QTest::keyClick(shown.Bar, Qt::Key_End);
    QTest::keyClick(shown.Bar, Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(c.Call("GetButtonOn", {"B"}).AsInteger(), 1) << "Space toggled B as a click does";

    // Escape hides the ring; the next Escape is the parent's.
    QTest::keyClick(shown.Bar, Qt::Key_Escape);
    EXPECT_EQ(focused(), "C");
    ASSERT_TRUE(host.Focus());
    EXPECT_FALSE(host.Focus()->RingVisible);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(shown.Bar, &escape);
    EXPECT_FALSE(escape.isAccepted());

    // Tab from the toolbar hands Qt's focus on; the ring goes with it.
    QTest::keyClick(shown.Bar, Qt::Key_Home);
    QTest::keyClick(shown.Bar, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(focused(), "");
    Settle();
    EXPECT_EQ(WidgetPixels(*shown.Bar).At(ringX, ringY), plain.At(ringX, ringY)) << "the ring went";

    // Shift+Tab comes back in at the entry button.
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(shown.Bar->hasFocus());
    EXPECT_EQ(focused(), "A");
    QTest::keyClick(shown.Bar, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());

    // A click on the control shows no ring; the focus stays with the editor.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(focused(), "A");
    QTest::mouseClick(shown.Bar, Qt::LeftButton, {}, QPoint(ButtonC.CentreX(), ButtonC.CentreY()));
    ASSERT_TRUE(host.Focus());
    EXPECT_FALSE(host.Focus()->RingVisible);

    // With nothing to focus the toolbar is no stop of the chain.
    for (const char* name : {"A", "B", "C"}) c.Call("SetButtonState", {name, 3, true});
    EXPECT_EQ(shown.Bar->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace tessel::test

namespace tessel::test {
namespace {

class KeyboardFocusTest : public QtTest {
protected:
    // The window active, its line edit focused, then Tab into the toolbar
    // and Right to B.
    void FocusB(Shown& shown) {
        QTest::keyClick(FocusBefore(shown), Qt::Key_Tab);
        QTest::keyClick(shown.Bar, Qt::Key_Right);
        ASSERT_EQ(FocusedButton(), "B");
    }
};

TEST_F(KeyboardFocusTest, AHeldSpaceOrEnterClicksOnceNotAtEveryRepeat) {
    Shown shown = ShowToolbar();
    FocusB(shown);
    tessel::Control c = shown.Bar->control();
    int presses = 0;
    c.On("ButtonPress", [&](const tessel::Args&) { ++presses; });
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        presses = 0;
        // Held: the first press, then the window system's repeats (a release
        // and a press each, both marked as repeats), then the real release.
        QKeyEvent first(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral(" "), false);
        QApplication::sendEvent(shown.Bar, &first);
        for (int i = 0; i < 4; ++i) {
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral(" "), true);
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral(" "), true);
            QApplication::sendEvent(shown.Bar, &up);
            QApplication::sendEvent(shown.Bar, &down);
            EXPECT_TRUE(down.isAccepted()) << "a repeat goes on to the window";
        }
        QKeyEvent last(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral(" "), false);
        QApplication::sendEvent(shown.Bar, &last);
        EXPECT_EQ(presses, 1) << "key " << key;
    }
}

TEST_F(KeyboardFocusTest, FocusLostToAnotherWindowOrAPopupKeepsTheButtonForItsReturn) {
    Shown shown = ShowToolbar();
    FocusB(shown);
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(shown.Bar, &out);
        EXPECT_EQ(FocusedButton(), "B") << "reason " << reason;
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(shown.Bar, &in);
        EXPECT_EQ(FocusedButton(), "B") << "reason " << reason;
        ASSERT_TRUE(TesselWidget::host().Focus());
        EXPECT_TRUE(TesselWidget::host().Focus()->RingVisible) << "reason " << reason;
    }
    // Shift+Tab out and Tab back: the button last used again.
    QWidget* before = shown.Window->findChild<QLineEdit*>();
    QTest::keyClick(shown.Bar, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(before->hasFocus());
    EXPECT_EQ(FocusedButton(), "");
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(FocusedButton(), "B");
}

}  // namespace
}  // namespace tessel::test
