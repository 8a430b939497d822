// The widget given less room than its toolbar: which buttons are cut at
// each width, what shows, the overflow button and its menu driven by the
// pointer and by keys, the keyboard's reach, setOverflow(false), and the bad
// cases (a widget narrower than its button, a press held while the widget
// narrows, an item whose button stopped reacting).
#include <gtest/gtest.h>
#include <tessel/qt/TesselWidget.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QStyle>
#include <QToolButton>

#include "Toolbar.h"
#include "WidgetTestSupport.h"

namespace tessel::test {
namespace {

class OverflowTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // The test art has no disabled frame: the control says so, answered here.
        TesselWidget::host().OnMessageBox([](const std::string&) { return true; }, true);
    }
};

QToolButton* OverflowOf(tessel::TesselWidget* bar) {
    return bar->findChild<QToolButton*>(QStringLiteral("tessel-overflow"));
}

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Each width: what shows (the visible width) and what the menu lists. The
// buttons lie at A [4, 36), B [44, 76), C [84, 116); the lines reach 157.
TEST_F(OverflowTest, EachWidthCutsTheButtonsThatDoNotFitWhollyAndShowsNoHalfButton) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    // No overflow button is made while every button fits.
    EXPECT_EQ(OverflowOf(bar), nullptr);
    const int o = bar->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, bar);
    EXPECT_EQ(bar->minimumSizeHint(), QSize(o, ToolbarHeightPx));
    const Pixels whole = WidgetPixels(*bar);
    struct Case {
        int WidthPx;
        int Visible;  // -1: no overflow button
        std::vector<std::string> Cut;
    };
    const Case cases[] = {
        {ToolbarWidthPx, -1, {}},
        {120, -1, {}},           // only background is cut: every button shows
        {116, -1, {}},           // C flush with the edge
        {115, 84, {"C"}},        // 115 - o cuts C in half: the edge goes to its left
        {84 + o, 84, {"C"}},
        {79 + o, 79, {"C"}},     // between B and C
        {44 + o, 44, {"B", "C"}},
        {36 + o, 36, {"B", "C"}},  // A flush with the edge
        {10 + o, 4, {"A", "B", "C"}},  // 10 cuts A: the edge goes to A's left
        {o, 0, {"A", "B", "C"}},
        {o / 2, 0, {"A", "B", "C"}},  // narrower than the overflow button itself
    };
    for (const Case& k : cases) {
        bar->resize(k.WidthPx, ToolbarHeightPx);
        Settle();
        const std::string what = "width " + std::to_string(k.WidthPx);
        const int visible = k.Visible;
        QToolButton* more = OverflowOf(bar);
        EXPECT_EQ(more != nullptr && more->isVisible(), visible >= 0) << what;
        if (visible < 0) continue;
        EXPECT_EQ(more->accessibleName().toStdString(), "More buttons");
        EXPECT_EQ(more->sizeHint().width(), o);
        EXPECT_EQ(more->geometry(), QRect(visible, 0, o, ToolbarHeightPx)) << what;
        // The toolbar's own pixels up to the edge, then the button.
        const Pixels now = WidgetPixels(*bar);
        for (int x = 0; x < std::min(visible, k.WidthPx); ++x)
            ASSERT_EQ(now.At(x, 20), whole.At(x, 20)) << what << " at x " << x;
        // The menu lists what is cut, by label, else tooltip, else name.
        QTimer::singleShot(0, [&] {
            if (QMenu* menu = OpenMenu()) {
                std::vector<std::string> items;
                for (QAction* a : menu->actions()) items.push_back(a->text().toStdString());
                std::vector<std::string> expected;
                for (const std::string& name : k.Cut)
                    expected.push_back(name == "A" ? TooltipOfA : name == "C" ? "Go" : name);
                EXPECT_EQ(items, expected) << what;
                menu->close();
            }
        });
        more->showMenu();
    }
}

TEST_F(OverflowTest, TheMenuByThePointerPressesTheButtonAsSpaceDoesAndShowsItsState) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    tessel::Control c = bar->control();
    EventLog log;
    log.Attach(c);
    QLineEdit* before = FocusBefore(shown);
    QTest::keyClick(before, Qt::Key_Tab);
    QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(FocusedButton(), "B");
    QTest::keyClick(bar, Qt::Key_Space);
    const std::vector<std::string> bySpace = log.Lines;
    c.Call("SetButtonOn", {"B", 0});
    before->setFocus(Qt::OtherFocusReason);
    log.Lines.clear();
    bar->resize(50, ToolbarHeightPx);  // B and C cut
    Settle();
    QToolButton* more = OverflowOf(bar);
    ASSERT_TRUE(more->isVisible());
    c.Call("SetButtonState", {"C", 1, true});  // disabled: listed, insensitive
    auto itemNamed = [](QMenu* menu, const char* text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String(text)) return a;
        return nullptr;
    };
    bool checked = true, enabled = true;
    QTimer::singleShot(0, [&] {
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        QAction* b = itemNamed(menu, "B");
        QAction* go = itemNamed(menu, "Go");
        ASSERT_NE(b, nullptr);
        ASSERT_NE(go, nullptr);
        EXPECT_TRUE(b->isCheckable());
        checked = b->isChecked();
        enabled = go->isEnabled();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(b).center());
    });
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    ASSERT_TRUE(WaitUntil([&] { return c.Call("GetButtonOn", {"B"}).AsInteger() == 1; })) << "B was not pressed";
    EXPECT_FALSE(checked);
    EXPECT_FALSE(enabled) << "a disabled button's item";
    // The events are those of Space on B (in full view, before).
    EXPECT_EQ(log.Lines, bySpace);
    // Shown again: B's item is checked now; hidden C is gone from it.
    c.Call("SetButtonState", {"C", 3, true});
    QStringList items;
    QTimer::singleShot(0, [&] {
        if (QMenu* menu = OpenMenu()) {
            for (QAction* a : menu->actions()) items << a->text() + (a->isChecked() ? "*" : "");
            menu->close();
        }
    });
    more->showMenu();
    EXPECT_EQ(items, QStringList{"B*"});
}

TEST_F(OverflowTest, TheKeysReachTheOverflowButtonLastOpenItsMenuAndComeBack) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    QLineEdit* before = FocusBefore(shown);
    bar->resize(84 + 12, ToolbarHeightPx);  // C cut
    Settle();
    QToolButton* more = OverflowOf(bar);
    ASSERT_TRUE(more->isVisible());
    tessel::Control c = bar->control();
    std::vector<std::string> pressed;
    c.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });
    auto focused = [] { return FocusedButton(); };
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(focused(), "A");
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(focused(), "B") << "End reached a cut button";
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_TRUE(more->hasFocus()) << "Tab from the last button goes to the overflow button";
    // Each key opens the menu; Down and Return there press C.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QMenu* menu = OpenMenu()) {
                opened = true;
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        QTest::keyClick(more, key);
        EXPECT_TRUE(opened) << "key " << key;
    }
    EXPECT_EQ(pressed, (std::vector<std::string>{"C", "C", "C"}));
    // The window's focus stays on the overflow button (offscreen, a closing
    // popup leaves no window active: it is made active again).
    EXPECT_EQ(shown.Window->focusWidget(), more);
    shown.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.Window.get()));
    // Shift+Tab goes back into the toolbar, at the button last used.
    ASSERT_TRUE(WaitUntil([&] { return more->hasFocus(); }));
    QTest::keyClick(more, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_EQ(focused(), "B");
    // The overflow button is the tool bar's last accessible child.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(tree, nullptr);
    QAccessibleInterface* last = tree->child(tree->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name).toStdString(), "More buttons");
    EXPECT_EQ(tree->indexOfChild(last), tree->childCount() - 1);
    EXPECT_TRUE(tree->child(2)->state().offscreen) << "C is cut";
}

TEST_F(OverflowTest, OffTheWidgetClipsWithoutAButtonAndKeepsItsWholeMinimum) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    bar->setOverflow(false);
    EXPECT_FALSE(bar->overflow());
    EXPECT_EQ(bar->minimumSizeHint(), QSize(ToolbarWidthPx, ToolbarHeightPx));
    EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    const Pixels whole = WidgetPixels(*bar);
    bar->resize(50, ToolbarHeightPx);
    Settle();
    EXPECT_EQ(OverflowOf(bar), nullptr);
    const Pixels now = WidgetPixels(*bar);
    for (int x = 0; x < 50; ++x) ASSERT_EQ(now.At(x, 20), whole.At(x, 20)) << x;
    bar->setOverflow(true);
    EXPECT_TRUE(OverflowOf(bar)->isVisible());
    EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
}

TEST_F(OverflowTest, APressHeldWhileTheWidgetNarrowsEndsWithoutAClickOnAButtonOutOfSight) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    tessel::Control c = bar->control();
    std::vector<std::string> pressed;
    c.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });
    const QPoint atC(ButtonC.CentreX(), ButtonC.CentreY());
    QTest::mouseMove(bar, atC);
    QTest::mousePress(bar, Qt::LeftButton, {}, atC);
    bar->resize(60, ToolbarHeightPx);
    Settle();
    QTest::mouseMove(bar, atC);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, atC);
    Settle();
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(WaitUntil([] { return !TesselWidget::host().NextTimerDueMs().has_value(); }))
        << "the control still tracks a pointer that left";
}

TEST_F(OverflowTest, AnItemWhoseButtonStoppedReactingPressesNothing) {
    Shown shown = ShowToolbar();
    tessel::TesselWidget* bar = shown.Bar;
    tessel::Control c = bar->control();
    std::vector<std::string> pressed;
    c.On("ButtonPress", [&](const tessel::Args& a) { pressed.push_back(a[0].AsString()); });
    bar->resize(50, ToolbarHeightPx);
    Settle();
    for (int state : {5, 1, 4}) {  // inactive, disabled, static
        c.Call("SetButtonState", {"C", 0, true});
        QTimer::singleShot(0, [&] {
            QMenu* menu = OpenMenu();
            if (menu == nullptr) return;
            c.Call("SetButtonState", {"C", state, true});
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("Go")) a->trigger();
            menu->close();
        });
        OverflowOf(bar)->showMenu();
        Settle();
        EXPECT_TRUE(pressed.empty()) << "state " << state;
    }
}

}  // namespace
}  // namespace tessel::test
