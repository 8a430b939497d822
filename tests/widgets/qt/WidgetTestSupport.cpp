/*
 * Gives each fixture test its own QApplication and a window with the toolbar in it, and turns what
 * a widget shows into pixels that can be compared. SetUp makes the application before a test shows
 * anything, and the art directory must be set before ShowToolbar reads it. Tests then send input,
 * let Settle deliver the events, and pass WidgetPixels to Difference, where an empty string means
 * equal.
 */
#include "WidgetTestSupport.h"

#include <QTest>

#include "Toolbar.h"

namespace tessel::test {

namespace {

std::string TheArtDir;
// QApplication keeps a reference to the count and uses the array, so these live as long as the
// process.
int Argc = 1;
char Name[] = "test_widgets_qt";
char* Argv[] = {Name, nullptr};

}  // namespace

const std::string& ArtDir() { return TheArtDir; }
void SetArtDir(const std::string& dir) { TheArtDir = dir; }

// Handling one event can post another, hence several rounds. It does not wait for timers that are
// not yet due.
void Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

Pixels WidgetPixels(QWidget& widget) {
    // The grab has device pixels: at a ratio of 2, a 160 by 40 bar gives 320 by 80.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Pixels p;
    p.WidthPx = image.width();
    p.HeightPx = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) p.Rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
    return p;
}

std::string Difference(const Pixels& shown, const Pixels& expected) {
    if (shown.WidthPx != expected.WidthPx || shown.HeightPx != expected.HeightPx)
        return "size " + std::to_string(shown.WidthPx) + "x" + std::to_string(shown.HeightPx) + ", expected " +
               std::to_string(expected.WidthPx) + "x" + std::to_string(expected.HeightPx);
    int differing = 0;
    std::string first;
    for (int y = 0; y < shown.HeightPx; ++y)
        for (int x = 0; x < shown.WidthPx; ++x)
            if (shown.At(x, y) != expected.At(x, y)) {
                // Every difference is counted, but only the first, in row order, is described.
                if (differing++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "at (%d, %d) 0x%06X, expected 0x%06X", x, y, shown.At(x, y),
                                  expected.At(x, y));
                    first = text;
                }
            }
    return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ, first " + first;
}

void QtTest::SetUp() { App = std::make_unique<QApplication>(Argc, Argv); }

void QtTest::TearDown() { App.reset(); }

void QtTest::RestartApplication() {
    // Reset first, because Qt allows one application object at a time and a plain assignment would
    // build the second before ending the first.
    App.reset();
    App = std::make_unique<QApplication>(Argc, Argv);
}

QtTest::Shown QtTest::ShowToolbar(QPoint windowAt) {
    Shown shown;
    shown.Window = std::make_unique<QWidget>();
    shown.Window->setGeometry(windowAt.x(), windowAt.y(), 300, 100);
    tessel::ControlOptions size;
    size.WidthPx = ToolbarWidthPx;
    size.HeightPx = ToolbarHeightPx;
    // The window owns the bar, so Bar is valid only while Window lives.
    shown.Bar = new tessel::TesselWidget(size, shown.Window.get());
    shown.Bar->move(20, 30);
    tessel::Control c = shown.Bar->control();
    BuildToolbar(c, ArtDir());
    shown.Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.Window.get()));
    Settle();
    return shown;
}

}  // namespace tessel::test

namespace tessel::test {

QLineEdit* QtTest::FocusBefore(Shown& shown) {
    auto* before = new QLineEdit(shown.Window.get());
    before->setGeometry(200, 0, 90, 20);
    before->show();
    QWidget::setTabOrder(before, shown.Bar);
    shown.Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(shown.Window.get()));
    // The window has to be active first for the line edit to really get the keyboard focus. Tab
    // then leads from it to the bar.
    before->setFocus(Qt::OtherFocusReason);
    return before;
}

std::string FocusedButton() {
    const auto focus = tessel::TesselWidget::host().Focus();
    return focus ? focus->Button : std::string();
}

}  // namespace tessel::test
