// tessel::TesselWidget as a Qt program uses it, driven with QTest: the pixels
// and events of the headless host for the same toolbar and input, damage-only
// repaints, the tooltip window, message boxes, several widgets, destruction
// inside a handler and the constructor's errors.
#include <gtest/gtest.h>
#include <tessel/qt/TesselWidget.h>

#include <QApplication>
#include <QImage>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "Reference.h"
#include "Toolbar.h"
#include "WidgetTestSupport.h"

namespace tessel::test {
namespace {

// Widget coordinates, ready for the QTest calls on the bar: button B at (44, 4), 32 by 32, gives
// (60, 20).
QPoint Centre(const ButtonPlace& b) { return {b.CentreX(), b.CentreY()}; }

// The top-level tooltip windows that are showing.
std::vector<QWidget*> ShownTooltips() {
    std::vector<QWidget*> tips;
    // Qt lists hidden top-level widgets too, so the visibility test is what tells a showing
    // tooltip from one merely kept. The pointers are not owned, so callers ask again after the
    // tooltip may have changed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::ToolTip && w->isVisible()) tips.push_back(w);
    return tips;
}

// Records the regions a widget paints.
class PaintRecorder : public QObject {
public:
    // Recording starts here: paints from before the construction are not in Painted. The widget is
    // not owned, and Qt drops the filter when the recorder is destroyed.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Regions are united, so Painted grows over several paint events. Returning false
        // afterwards lets the widget still receive the event and draw.
        if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A plain TEST, because the QtTest fixture makes a QApplication in SetUp and this test needs the
// process without one.
TEST(TesselWidgetWithoutApplication, ConstructorThrowsInsteadOfEndingTheProcess) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    try {
        tessel::TesselWidget widget;
        FAIL() << "a widget was made without a QApplication";
    } catch (const tessel::Error& e) {
        EXPECT_NE(std::string(e.what()).find("QApplication"), std::string::npos) << e.what();
    }
    // The shared host needs the application as well, and reports its absence with the same
    // exception type as the constructor.
    EXPECT_THROW(tessel::TesselWidget::host(), tessel::Error);
}

using TesselWidgetTest = QtTest;

TEST_F(TesselWidgetTest, ShowsTheHeadlessHostsPixelsInEveryLook) {
    const Reference& ref = HeadlessReference(ArtDir());
    Shown shown = ShowToolbar();
    tessel::TesselWidget& bar = *shown.Bar;
    EXPECT_EQ(bar.sizeHint(), QSize(ToolbarWidthPx, ToolbarHeightPx));
    EXPECT_EQ(bar.size(), QSize(ToolbarWidthPx, ToolbarHeightPx));
    EXPECT_EQ(Difference(WidgetPixels(bar), ref.Pictures.at("rest")), "");

    // The steps build on each other: the pointer stays over B from here on, so the press and the
    // release are both seen with B hovered. B is a toggle, so the release leaves it on as well as
    // hovered.
    QTest::mouseMove(&bar, Centre(ButtonB));
    Settle();
    EXPECT_EQ(Difference(WidgetPixels(bar), ref.Pictures.at("hover-B")), "");
    QTest::mousePress(&bar, Qt::LeftButton, {}, Centre(ButtonB));
    Settle();
    EXPECT_EQ(Difference(WidgetPixels(bar), ref.Pictures.at("pressed-B")), "");
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, Centre(ButtonB));
    Settle();
    EXPECT_EQ(Difference(WidgetPixels(bar), ref.Pictures.at("on-hover-B")), "");
}

TEST_F(TesselWidgetTest, PointerEventsComeInTheHeadlessHostsOrder) {
    const Reference& ref = HeadlessReference(ArtDir());
    Shown shown = ShowToolbar();
    tessel::Control c = shown.Bar->control();
    EventLog log;
    log.Attach(c);
    QTest::mouseMove(shown.Bar, Centre(ButtonB));
    QTest::mousePress(shown.Bar, Qt::LeftButton, {}, Centre(ButtonB));
    QTest::mouseRelease(shown.Bar, Qt::LeftButton, {}, Centre(ButtonB));
    // The right and middle clicks are part of the reference sequence, so their place between the
    // left click and the move to A matters to the comparison.
    QTest::mouseClick(shown.Bar, Qt::RightButton, {}, Centre(ButtonB));
    QTest::mouseClick(shown.Bar, Qt::MiddleButton, {}, Centre(ButtonB));
    QTest::mouseMove(shown.Bar, Centre(ButtonA));
    // Off the toolbar, inside the window: the widget hears the pointer leave,
    // and the control's leave poll (every 0.2 s) finds it gone.
    QTest::mouseMove(shown.Window.get(), QPoint(250, 90));
    // The wait ends as soon as enough lines have come, or after 1000 ms. Its result is not
    // checked, since the comparison below shows what is missing, and Settle lets surplus events
    // arrive so that they fail it too.
    WaitUntil([&] { return log.Lines.size() >= ref.Events.size(); }, 1000);
    Settle();
    EXPECT_EQ(log.Lines, ref.Events);
    EXPECT_FALSE(TesselWidget::host().NextTimerDueMs().has_value()) << "a timer runs with the pointer away";
}

// Pressed on A, released away from the widget without a move between: the
// control hears the pointer leave, so A loses its hover and nothing tracks.
TEST_F(TesselWidgetTest, AReleaseOutsideAfterAPressTellsTheControlThePointerLeft) {
    Shown shown = ShowToolbar();
    tessel::Control c = shown.Bar->control();
    EventLog log;
    log.Attach(c);
    QTest::mouseMove(shown.Bar, Centre(ButtonA));
    QTest::mousePress(shown.Bar, Qt::LeftButton, {}, Centre(ButtonA));
    // The point is in the bar's coordinates. The bar stands at x 20 in its window, so -30 is x -10
    // there, outside the window as well as the widget.
    QTest::mouseRelease(shown.Bar, Qt::LeftButton, {}, QPoint(-30, ButtonA.CentreY()));
    // rfind with position 0 matches only at the start of the line, so this waits for A's lost
    // focus to be the latest event, whatever its other arguments are.
    ASSERT_TRUE(WaitUntil([&] { return !log.Lines.empty() && log.Lines.back().rfind("ButtonLostFocus(\"A\"", 0) == 0; }))
        << (log.Lines.empty() ? "no events" : log.Lines.back());
    EXPECT_TRUE(WaitUntil([] { return !TesselWidget::host().NextTimerDueMs().has_value(); }));
    // A press counts only when the button is also released over it, so the release outside must
    // not have produced a ButtonPress.
    EXPECT_EQ(std::count_if(log.Lines.begin(), log.Lines.end(),
                            [](const std::string& l) { return l.rfind("ButtonPress(", 0) == 0; }),
              0);
}

TEST_F(TesselWidgetTest, RepaintsOnlyTheDamagedRectangle) {
    Shown shown = ShowToolbar();
    // Made after ShowToolbar has settled, so the first full paint of the bar is not recorded and
    // only the hover's repaint counts.
    PaintRecorder paints(shown.Bar);
    QTest::mouseMove(shown.Bar, Centre(ButtonB));
    Settle();
    const QRect b(ButtonB.X, ButtonB.Y, ButtonB.WidthPx, ButtonB.HeightPx);
    EXPECT_FALSE(paints.Painted.isEmpty());
    // The regions must be equal, not just overlap: B's 32 by 32 square at (44, 4) passes, while a
    // repaint of the whole 160 by 40 bar fails.
    EXPECT_EQ(paints.Painted, QRegion(b)) << "painted " << paints.Painted.boundingRect().x() << ","
                                          << paints.Painted.boundingRect().y() << " "
                                          << paints.Painted.boundingRect().width() << "x"
                                          << paints.Painted.boundingRect().height();
}

// Three placements in one test: below the button, above it near the screen's corner, and gone with
// its window. For A at (4, 4) the first is (20, 41) in bar coordinates: 4 + 32 / 2 across, and 4 +
// 32 + 5 down.
TEST_F(TesselWidgetTest, TooltipIsAWindowPlacedByTheControlAgainstTheRealScreen) {
    const Reference& ref = HeadlessReference(ArtDir());
    Shown shown = ShowToolbar();
    tessel::TesselWidget& bar = *shown.Bar;
    QTest::mouseMove(&bar, Centre(ButtonA));
    ASSERT_TRUE(WaitUntil([] { return !ShownTooltips().empty(); }, 3000)) << "no tooltip window";
    ASSERT_EQ(ShownTooltips().size(), 1u);
    QWidget* tip = ShownTooltips()[0];
    // Below the button, starting at its centre.
    EXPECT_EQ(tip->pos(), bar.mapToGlobal(QPoint(ButtonA.X + ButtonA.WidthPx / 2, ButtonA.Y + ButtonA.HeightPx + 5)));
    // Taking the activation would pull the keyboard away from the program's window whenever a
    // tooltip came up.
    EXPECT_FALSE(tip->isActiveWindow());
    const Pixels tipPixels = WidgetPixels(*tip);
    const Pixels& around = ref.Pictures.at("tip");
    // The reference picture may be larger than the tooltip but not smaller, or the copy below
    // would read outside it.
    ASSERT_LE(tipPixels.WidthPx, around.WidthPx);
    ASSERT_LE(tipPixels.HeightPx, around.HeightPx);
    // Difference reports unequal sizes as a mismatch, so the reference is first cut to the
    // tooltip's size, from its top left corner and row by row as Pixels stores it.
    Pixels expected;
    expected.WidthPx = tipPixels.WidthPx;
    expected.HeightPx = tipPixels.HeightPx;
    for (int y = 0; y < tipPixels.HeightPx; ++y)
        for (int x = 0; x < tipPixels.WidthPx; ++x) expected.Rgb.push_back(around.At(x, y));
    EXPECT_EQ(Difference(tipPixels, expected), "");

    // The pointer leaves: the tooltip goes, and no timer is left running.
    QTest::mouseMove(shown.Window.get(), QPoint(250, 90));
    EXPECT_TRUE(WaitUntil([] { return ShownTooltips().empty(); }, 1000));
    Settle();
    EXPECT_FALSE(TesselWidget::host().NextTimerDueMs().has_value());

    // Near the screen's bottom right corner the tooltip goes above the
    // button and ends at its right edge.
    const QRect screen = bar.screen()->geometry();
    // The bar stands at (20, 30) in the window. Leaving a window frame aside, this puts A's right
    // edge 10 pixels before screen.right() and its top at screen.bottom() - 61. A tooltip below
    // would start at screen.bottom() - 24, too low to fit.
    shown.Window->move(screen.right() - 20 - ButtonA.X - ButtonA.WidthPx - 10, screen.bottom() - 30 - 45 - 20);
    Settle();
    QTest::mouseMove(&bar, Centre(ButtonA));
    ASSERT_TRUE(WaitUntil([] { return !ShownTooltips().empty(); }, 3000)) << "no tooltip window";
    // Fetched again, because the pointer from the first tooltip need not be valid after that one
    // went away.
    tip = ShownTooltips()[0];
    const QPoint button = bar.mapToGlobal(QPoint(ButtonA.X, ButtonA.Y));
    // QRect::right() is the last column inside the screen, so right() + 1 is the first one
    // outside, and a tooltip may end exactly there.
    if (tip->x() + tip->width() > screen.right() + 1) ADD_FAILURE() << "the tooltip reaches past the screen";
    EXPECT_EQ(tip->y(), button.y() - tip->height() - 5);

    // Closing the window with the tooltip up leaves no window and no control.
    QPointer<QWidget> tipWindow = tip;
    shown.Window.reset();
    Settle();
    EXPECT_TRUE(tipWindow.isNull());
    EXPECT_TRUE(ShownTooltips().empty());
    EXPECT_EQ(TesselWidget::host().Resources().Controls, 0u);
}

// A usage error inside a click handler: the control's first error report.
void ErrInClick(tessel::Control c) {
    // The toolbar has no button called Nope, so the call fails while ButtonPress is still being
    // handled. The handler keeps its own copy of c, since it runs after ErrInClick has returned.
    c.On("ButtonPress", [c](const tessel::Args&) mutable { c.Call("SetButtonToolTip", {"Nope", "x"}); });
}
constexpr const char* NopeText = "Button not defined: Nope for SetButtonToolTip";

enum class BoxEnd { Accepted, WindowClosed };

// Each test runs once for every way the box can end: accepted by the user, or its window destroyed
// underneath it.
class MessageBoxTest : public QtTest, public ::testing::WithParamInterface<BoxEnd> {};

TEST_P(MessageBoxTest, DefaultIsAModalQMessageBoxWithTheControlsText) {
    Shown shown = ShowToolbar();
    ErrInClick(shown.Bar->control());
    QString text;
    bool modal = false;
    QWidget* boxWindow = nullptr;
    QWidget* bar = shown.Bar;
    // The timer is set before the click because the modal box runs its own event loop inside
    // mouseClick. The code after the click is reached only once this callback has ended the box.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no box open the callback leaves text empty and modal false, so the checks after the
        // click fail with a clear result.
        if (box == nullptr) return;
        text = box->text();
        modal = box->isModal();
        boxWindow = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        // The second way destroys the window, and with it the bar, while the control is still
        // inside the handler that reported the error.
        if (GetParam() == BoxEnd::Accepted) box->accept();
        else shown.Window.reset();
    });
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(ButtonA));
    Settle();
    EXPECT_EQ(text.toStdString(), NopeText);
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is still open";
    if (GetParam() == BoxEnd::Accepted) {
        // The box belongs to the window that holds the bar. The pointer is compared only in this
        // branch, where that window still exists.
        EXPECT_EQ(boxWindow, shown.Window.get());
        EXPECT_EQ(TesselWidget::host().Resources().Controls, 1u);
    } else {
        EXPECT_EQ(shown.Window, nullptr);
        EXPECT_EQ(TesselWidget::host().Resources().Controls, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MessageBoxTest, ::testing::Values(BoxEnd::Accepted, BoxEnd::WindowClosed),
                         [](const auto& info) { return info.param == BoxEnd::Accepted ? "Accepted" : "WindowClosed"; });

TEST_F(TesselWidgetTest, BoundMessageBoxHandlerAnswersInsteadOfTheDialog) {
    Shown shown = ShowToolbar();
    std::vector<std::string> texts;
    bool dialogOpen = false;
    // Bound before the click: with the default in place a modal box would open here, and nothing
    // in this test would close it.
    TesselWidget::host().OnMessageBox(
        [&](const std::string& text) {
            texts.push_back(text);
            dialogOpen = QApplication::activeModalWidget() != nullptr;
            return true;
        },
        true);
    ErrInClick(shown.Bar->control());
    QTest::mouseClick(shown.Bar, Qt::LeftButton, {}, Centre(ButtonA));
    Settle();
    // Comparing the whole vector also checks that the error is reported once and not repeated.
    EXPECT_EQ(texts, std::vector<std::string>{NopeText});
    EXPECT_FALSE(dialogOpen);
}

TEST_F(TesselWidgetTest, TwoWidgetsShowAndHearTheirOwnControls) {
    const Reference& ref = HeadlessReference(ArtDir());
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    tessel::ControlOptions size;
    size.WidthPx = ToolbarWidthPx;
    size.HeightPx = ToolbarHeightPx;
    auto* left = new tessel::TesselWidget(size);
    auto* right = new tessel::TesselWidget(size);
    // The widgets are made without a parent. The layout is already set on window, so adding them
    // makes them its children, and window deletes them when it goes out of scope.
    layout->addWidget(left);
    layout->addWidget(right);
    tessel::Control l = left->control(), r = right->control();
    BuildToolbar(l, ArtDir());
    BuildToolbar(r, ArtDir());
    EventLog leftLog, rightLog;
    leftLog.Attach(l);
    rightLog.Attach(r);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
    // Both widgets hang on one shared host, which is why its resource count below covers the two
    // controls together.
    EXPECT_EQ(&TesselWidget::host(), &TesselWidget::host());
    EXPECT_EQ(TesselWidget::host().Resources().Controls, 2u);
    EXPECT_EQ(left->size(), QSize(ToolbarWidthPx, ToolbarHeightPx));

    QTest::mouseMove(right, Centre(ButtonB));
    QTest::mouseClick(right, Qt::LeftButton, {}, Centre(ButtonB));
    Settle();
    // Only the right bar was touched. The left one must show no event, no changed pixel and no
    // changed on flag, which would reveal state shared through the host.
    EXPECT_TRUE(leftLog.Lines.empty());
    EXPECT_FALSE(rightLog.Lines.empty());
    EXPECT_EQ(Difference(WidgetPixels(*left), ref.Pictures.at("rest")), "");
    EXPECT_EQ(Difference(WidgetPixels(*right), ref.Pictures.at("on-hover-B")), "");
    EXPECT_EQ(r.Call("GetButtonOn", {"B"}).AsInteger(), 1);
    EXPECT_EQ(l.Call("GetButtonOn", {"B"}).AsInteger(), 0);
}

enum class Destroy { Delete, DeleteLater };

class DestroyInHandlerTest : public QtTest, public ::testing::WithParamInterface<Destroy> {};

TEST_P(DestroyInHandlerTest, IsSafeAndLeavesNothing) {
    Shown shown = ShowToolbar();
    QPointer<tessel::TesselWidget> bar = shown.Bar;
    // The handle is kept outside the widget so that Alive() can still be asked after the widget is
    // gone.
    tessel::Control c = bar->control();
    int presses = 0;
    c.On("ButtonPress", [&](const tessel::Args&) {
        // Counted before the widget goes, and nothing is used after the delete, since the control
        // and this handler may go with it.
        ++presses;
        if (GetParam() == Destroy::Delete) delete bar.data();
        else bar->deleteLater();
    });
    QTest::mouseClick(bar.data(), Qt::LeftButton, {}, Centre(ButtonA));
    Settle();
    // Qt can hold back a deleteLater() while no event loop is running, so the deferred deletions
    // are asked for by type. For the Delete case there is nothing left to do here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(bar.isNull());
    EXPECT_FALSE(c.Alive());
    EXPECT_EQ(TesselWidget::host().Resources().Controls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DestroyInHandlerTest, ::testing::Values(Destroy::Delete, Destroy::DeleteLater),
                         [](const auto& info) { return info.param == Destroy::Delete ? "Delete" : "DeleteLater"; });

TEST_F(TesselWidgetTest, ConstructorErrorsThrowAndLeaveNothing) {
    const std::string notAModule = ArtDir() + "/not-a-module.OCX";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // constructor tries to load it.
    std::ofstream(notAModule) << "not a shared object\n";
    struct Case {
        const char* What;
        tessel::ControlOptions Options;
        const char* Message;
    };
    std::vector<Case> cases(3);
    cases[0] = {"unregistered ProgID", {}, "ProgID not registered: Tessel.Nothing.1"};
    cases[0].Options.ProgId = "Tessel.Nothing.1";
    cases[1] = {"missing module", {}, "no module file"};
    cases[1].Options.ModulePath = ArtDir() + "/missing/TESSEL.OCX";
    cases[2] = {"module that cannot load", {}, "cannot load the module"};
    cases[2].Options.ModulePath = notAModule;
    for (const Case& k : cases) {
        // A fresh parent for each case: a child left behind by a failed constructor would show in
        // its list of children.
        QWidget parent;
        try {
            tessel::TesselWidget widget(k.Options, &parent);
            ADD_FAILURE() << k.What << ": no error";
        } catch (const tessel::Error& e) {
            // Only part of the message is compared, because the full text may carry more, such as
            // a path.
            EXPECT_NE(std::string(e.what()).find(k.Message), std::string::npos) << k.What << ": " << e.what();
        }
        EXPECT_TRUE(parent.children().isEmpty()) << k.What;
        EXPECT_EQ(TesselWidget::host().Resources().Controls, 0u) << k.What;
    }
    // The host still works after the failures.
    tessel::TesselWidget fine;
    EXPECT_TRUE(fine.control().Alive());
}

TEST_F(TesselWidgetTest, HostEndsWithTheApplicationAndTheNextApplicationGetsANewOne) {
    // Declared outside the block so that it outlives the widget, the first application and the
    // host that loaded it.
    tessel::Picture picture;
    {
        tessel::TesselWidget widget;
        EXPECT_TRUE(widget.control().Alive());
        picture = TesselWidget::host().LoadPicture(ArtDir() + "/a.bmp");
        EXPECT_TRUE(picture);
    }
    // The widget is already destroyed by now, as Qt requires of widgets before their QApplication
    // ends.
    RestartApplication();
    tessel::TesselWidget again;
    EXPECT_TRUE(again.control().Alive());
    // A count of one shows that the new host knows only the new widget's control.
    EXPECT_EQ(TesselWidget::host().Resources().Controls, 1u);
}

TEST_F(TesselWidgetTest, AHostShutDownByTheProgramLeavesTheWidgetInertNotBroken) {
    Shown shown = ShowToolbar();
    // From here on the widget has no living control. The input, repaint and destruction that
    // follow have no expectations of their own: the test passes by getting through them.
    TesselWidget::host().Shutdown();
    EXPECT_FALSE(shown.Bar->control().Alive());
    QTest::mouseMove(shown.Bar, Centre(ButtonB));
    QTest::mouseClick(shown.Bar, Qt::LeftButton, {}, Centre(ButtonB));
    shown.Bar->update();
    Settle();
    shown.Window.reset();
    Settle();
}

// At a device pixel ratio of 2 the widget shows the toolbar at the device
// resolution: exactly the device image of a headless host at scale 2.
TEST(TesselWidgetScale, DevicePixelRatioTwoShowsTheDeviceImageOfScaleTwo) {
    // Qt reads this variable while the QApplication is constructed, so it is set first. The
    // application lives in the inner block and is gone before the variable is removed, which keeps
    // the scale out of later tests.
    qputenv("QT_SCALE_FACTOR", "2");
    {
        // QApplication keeps a reference to argc and uses argv for its whole life, so they are
        // declared before it and destroyed after it.
        int argc = 1;
        char name[] = "test_widgets_qt";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        const Reference& ref = HeadlessReference(ArtDir());
        tessel::ControlOptions size;
        size.WidthPx = ToolbarWidthPx;
        size.HeightPx = ToolbarHeightPx;
        tessel::TesselWidget bar(size);
        tessel::Control c = bar.control();
        BuildToolbar(c, ArtDir());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        Settle();
        EXPECT_EQ(bar.devicePixelRatio(), 2);
        EXPECT_EQ(c.Surface().Scale(), 2);
        // The size stays in logical pixels, 160 by 40, while the grabbed picture below has 320 by
        // 80 device pixels.
        EXPECT_EQ(bar.size(), QSize(ToolbarWidthPx, ToolbarHeightPx));
        const Pixels shown = WidgetPixels(bar);
        const QImage image = QImage(QString::fromStdString(DenseRestPath(ArtDir() + "/reference.txt")))
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        Pixels dense;
        dense.WidthPx = image.width();
        dense.HeightPx = image.height();
        // Guards against a reference image drawn at scale 1, whose width would equal that of the
        // rest picture.
        ASSERT_EQ(dense.WidthPx, ref.Pictures.at("rest").WidthPx * 2);
        for (int y = 0; y < dense.HeightPx; ++y)
            for (int x = 0; x < dense.WidthPx; ++x) dense.Rgb.push_back(image.pixel(x, y) & 0xFFFFFFu);
        EXPECT_EQ(Difference(shown, dense), "");
    }
    qunsetenv("QT_SCALE_FACTOR");
}

}  // namespace
}  // namespace tessel::test
