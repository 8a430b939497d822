// The widget as its application's colours make it: the host's palette from
// the QApplication's, role by role, a toolbar whose BackColor the program
// leaves alone on a dark window's colour (no white box), and a palette
// changed at run time, heard through paletteChanged() and followed by the
// toolbar defined again; also while a message box or the tooltip is open.
#include <gtest/gtest.h>
#include <tessel/qt/TesselWidget.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Toolbar.h"
#include "WidgetTestSupport.h"

namespace tessel::test {
namespace {

QPalette DarkPalette() {
    QPalette p;
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        {QPalette::Window, 0x2D2D30},  {QPalette::WindowText, 0xE0E0E0},      {QPalette::Base, 0x1E1E1E},
        {QPalette::Text, 0xDCDCDC},    {QPalette::Button, 0x3C3C40},          {QPalette::ButtonText, 0xF0F0F0},
        {QPalette::Highlight, 0x3A6EA5}, {QPalette::HighlightedText, 0xFFFFFE}, {QPalette::Light, 0x505055},
        {QPalette::Mid, 0x38383C},     {QPalette::Dark, 0x202022},            {QPalette::Shadow, 0x0A0A0A},
    };
    for (const auto& [role, rgb] : roles) p.setColor(role, QColor(rgb));
    return p;
}

QPalette LightPalette() {
    QPalette p = DarkPalette();
    p.setColor(QPalette::Window, QColor(0xE8E4DC));
    p.setColor(QPalette::Base, QColor(0xFAFAF8));
    return p;
}

// The toolbar as an application defines it, BackColor left alone; B, a
// toggle, keeps its on flag across definitions.
void DefineThemed(tessel::Control c, bool boldOn) {
    c.Call("ResetControl");
    c.Set("BitmapPath", ArtDir());
    c.Set("ShowToolTip", true);
    c.Call("StartForm", {"Main"});
    c.Call("AddButton", {"A", "2,a.bmp,4,4"});
    c.Call("AddButton", {"B", "3,b.bmp,44,4"});
    c.Call("AddButton", {"C", "2,c.bmp,84,4"});
    c.Call("SetButtonToolTip", {"A", TooltipOfA});
    c.Call("EndForm");
    c.Call("OpenForm", {"Main"});
    c.Call("SetButtonOn", {"B", boldOn ? 1 : 0});
}

// A point of the background: right of the buttons, below the lines' row.
constexpr int BackX = 140, BackY = 36;

class ThemeTest : public QtTest {
protected:
    // A widget made after the application took `palette`, redefining its
    // toolbar at each paletteChanged() as the examples do.
    void Show(const QPalette& palette) {
        QApplication::setPalette(palette);
        Window = std::make_unique<QWidget>();
        Window->resize(300, 100);
        tessel::ControlOptions size;
        size.WidthPx = ToolbarWidthPx;
        size.HeightPx = ToolbarHeightPx;
        Bar = new tessel::TesselWidget(size, Window.get());
        Bar->move(20, 30);
        DefineThemed(Bar->control(), false);
        QObject::connect(Bar, &tessel::TesselWidget::paletteChanged, [this] {
            ++Changes;
            tessel::Control c = Bar->control();
            const bool on = c.Call("GetButtonOn", {"B"}).AsInteger() != 0;
            DefineThemed(c, on);
        });
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Settle();
    }

    std::uint32_t Background() { return WidgetPixels(*Bar).At(BackX, BackY); }

    void TearDown() override {
        Window.reset();
        QtTest::TearDown();
    }

    std::unique_ptr<QWidget> Window;
    tessel::TesselWidget* Bar = nullptr;
    int Changes = 0;
};

std::uint32_t Rgb(const QPalette& p, QPalette::ColorRole role) { return p.color(role).rgb() & 0xFFFFFFu; }

TEST_F(ThemeTest, TheHostTakesTheApplicationsPaletteAndTheToolbarShowsTheWindowsColour) {
    const QPalette dark = DarkPalette();
    Show(dark);
    const tessel::Palette host = TesselWidget::host().GetPalette();
    const std::pair<std::uint32_t tessel::Palette::*, QPalette::ColorRole> roles[] = {
        {&tessel::Palette::Window, QPalette::Window},       {&tessel::Palette::WindowText, QPalette::WindowText},
        {&tessel::Palette::Base, QPalette::Base},           {&tessel::Palette::Text, QPalette::Text},
        {&tessel::Palette::ButtonFace, QPalette::Button},   {&tessel::Palette::ButtonText, QPalette::ButtonText},
        {&tessel::Palette::Highlight, QPalette::Highlight}, {&tessel::Palette::HighlightText, QPalette::HighlightedText},
        {&tessel::Palette::Light, QPalette::Light},         {&tessel::Palette::Mid, QPalette::Mid},
        {&tessel::Palette::Dark, QPalette::Dark},           {&tessel::Palette::Shadow, QPalette::Shadow},
    };
    for (const auto& [field, role] : roles) EXPECT_EQ(host.*field, Rgb(dark, role)) << "role " << int(role);
    EXPECT_EQ(TesselWidget::host().AmbientBackColor(), tessel::WindowBackColor);
    EXPECT_EQ(Bar->control().Get("BackColor").AsInteger(), tessel::WindowBackColor);
    // Behind the buttons the window's colour, not the stock white.
    EXPECT_EQ(Background(), Rgb(dark, QPalette::Window));
    const Pixels shown = WidgetPixels(*Bar);
    EXPECT_EQ(shown.At(1, 1), Rgb(dark, QPalette::Window));
    EXPECT_EQ(shown.At(ButtonC.X + ButtonC.WidthPx + 2, 2), Rgb(dark, QPalette::Window));
}

TEST_F(ThemeTest, APaletteChangeAtRunTimeIsHeardAndTheRedefinedToolbarTakesTheNewColours) {
    Show(DarkPalette());
    QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(ButtonB.CentreX(), ButtonB.CentreY()));
    ASSERT_EQ(Bar->control().Call("GetButtonOn", {"B"}).AsInteger(), 1);
    const QPalette light = LightPalette();
    QApplication::setPalette(light);
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; })) << "no paletteChanged()";
    Settle();
    EXPECT_EQ(TesselWidget::host().GetPalette().Window, Rgb(light, QPalette::Window));
    EXPECT_EQ(Background(), Rgb(light, QPalette::Window));
    EXPECT_EQ(Bar->control().Call("GetButtonOn", {"B"}).AsInteger(), 1) << "the on flag as it was";
    // The same palette again changes nothing, and says nothing.
    QApplication::setPalette(light);
    Settle();
    EXPECT_EQ(Changes, 1);
}

TEST_F(ThemeTest, APaletteChangeWhileAMessageBoxIsOpenIsHeardOnceTheBoxCloses) {
    Show(DarkPalette());
    tessel::Control c = Bar->control();
    c.On("ButtonPress", [c](const tessel::Args&) mutable { c.Call("SetButtonToolTip", {"Nope", "x"}); });
    const QPalette light = LightPalette();
    bool boxSeen = false;
    int changesWhileOpen = -1;
    std::uint32_t hostWindowWhileOpen = 0;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        boxSeen = true;
        QApplication::setPalette(light);
        Settle();
        changesWhileOpen = Changes;
        hostWindowWhileOpen = TesselWidget::host().GetPalette().Window;
        box->accept();
    });
    QTest::mouseClick(Bar, Qt::LeftButton, {}, QPoint(ButtonA.CentreX(), ButtonA.CentreY()));
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(changesWhileOpen, 0) << "the toolbar was redefined inside the control's report";
    EXPECT_EQ(hostWindowWhileOpen, Rgb(light, QPalette::Window)) << "the palette waited for the box";
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; }));
    Settle();
    EXPECT_EQ(Background(), Rgb(light, QPalette::Window));
}

TEST_F(ThemeTest, APaletteChangeWithTheTooltipShownRedefinesSoundly) {
    Show(DarkPalette());
    auto tooltips = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->windowType() == Qt::ToolTip && w->isVisible();
        return n;
    };
    QTest::mouseMove(Bar, QPoint(ButtonA.CentreX(), ButtonA.CentreY()));
    ASSERT_TRUE(WaitUntil([&] { return tooltips() == 1; }));
    QApplication::setPalette(LightPalette());
    ASSERT_TRUE(WaitUntil([&] { return Changes == 1; }));
    // The old toolbar's tooltip goes with it, and the new toolbar's comes as
    // ever.
    EXPECT_TRUE(WaitUntil([&] { return tooltips() == 0; }));
    Settle();
    EXPECT_EQ(Background(), Rgb(LightPalette(), QPalette::Window));
    QTest::mouseMove(Bar, QPoint(ButtonA.CentreX(), ButtonA.CentreY() + 1));
    EXPECT_TRUE(WaitUntil([&] { return tooltips() == 1; }));
}

}  // namespace
}  // namespace tessel::test
