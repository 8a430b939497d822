// The GTK 3 widget takes the theme's colours: the host's palette from the
// theme's named colours and the window background as the ambient back
// colour, before the first control is made; a switch of the dark preference
// at run time sets the palette again and every widget emits
// "palette-changed", after which a program that defines its toolbar again
// gets it in the new colours, also while a tooltip or a message box is open.
#include "Fixture.h"
#include "host_desktop/VirtualDisplay.h"

using namespace gtk3_test;

namespace {

// Looks the name up in the style context of a toplevel that is never shown, so the answer follows
// the theme in force at the time of the call. A name the theme lacks gives 0xFFFFFFFF, which no
// found colour can equal because those fill only the low 24 bits.
uint32_t ThemeColour(const char* name) {
    GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRGBA c{};
    const bool found = gtk_style_context_lookup_color(gtk_widget_get_style_context(probe), name, &c);
    gtk_widget_destroy(probe);
    // Adding 0.5 rounds to the nearest step where the cast alone would cut off: 0.5 becomes 127.5,
    // then 128.
    auto channel = [](double v) { return uint32_t(v * 255 + 0.5); };
    return found ? channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue) : 0xFFFFFFFFu;
}

// 0xRRGGBB as the screen shows it (0x00BBGGRR).
COLORREF OnScreen(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// The default GtkSettings object is shared by the whole process, so the value stays set after the
// test that changed it.
void PreferDark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

// Takes a new screenshot on each call, so it can be polled while the screen changes. A failed
// screenshot gives CLR_INVALID, which differs from what OnScreen returns, so a wait for a colour
// simply goes on.
COLORREF PixelAt(int x, int y) {
    desktop_test::Screenshot shot;
    std::string why;
    return desktop_test::TakeScreenshot(&shot, &why) ? shot.At(x, y) : CLR_INVALID;
}

class Gtk3ThemeTest : public Gtk3Test {
protected:
    // Without this reset a test that ended in the dark theme would hand it to the next one, which
    // expects to start light.
    void TearDown() override {
        PreferDark(false);
        Gtk3Test::TearDown();
    }

    // A toolbar that defines itself again on "palette-changed", keeping its
    // buttons' on flags, as the examples do; counts the signals in *heard.
    GtkWidget* NewFollowingToolbar(int* heard) {
        GtkWidget* bar = NewToolbar();
        // The callback has to convert to a plain function pointer and so can capture nothing; the
        // counter travels on the widget instead. Only the pointer is stored, so the caller's int
        // must live as long as the signal can arrive.
        g_object_set_data(G_OBJECT(bar), "heard", heard);
        g_signal_connect(bar, "palette-changed", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                             ++*static_cast<int*>(g_object_get_data(G_OBJECT(w), "heard"));
                             tessel_control* c = tessel_gtk_widget_get_control(w);
                             // Read before ResetControl, since the form is built anew below and
                             // the flag is put back once that form is open.
                             const int bold = OnFlag(c, "Bold");
                             Call(c, "ResetControl");
                             Call(c, "StartForm", {tessel_string("Main")});
                             Call(c, "AddButton", {tessel_string("Bold"), tessel_string("3,edit_bold.bmp,4,4")});
                             Call(c, "EndForm");
                             Call(c, "OpenForm", {tessel_string("Main")});
                             Call(c, "SetButtonOn", {tessel_string("Bold"), tessel_integer(bold)});
                         }),
                         nullptr);
        return bar;
    }
};

}  // namespace

TEST_F(Gtk3ThemeTest, ThePaletteComesFromTheThemeAndTheBackColourFromTheWindow) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PreferDark(dark);  // before the host opens: its first palette
        GtkWidget* bar = NewToolbar();
        ASSERT_NE(bar, nullptr);
        tessel_host* host = tessel_gtk_host(nullptr);
        tessel_palette p{};
        ASSERT_EQ(tessel_get_palette(host, &p), TESSEL_OK);
        EXPECT_EQ(p.window, ThemeColour("theme_bg_color"));
        EXPECT_EQ(p.window_text, ThemeColour("theme_fg_color"));
        EXPECT_EQ(p.base, ThemeColour("theme_base_color"));
        EXPECT_EQ(p.text, ThemeColour("theme_text_color"));
        EXPECT_EQ(p.highlight, ThemeColour("theme_selected_bg_color"));
        EXPECT_EQ(p.highlight_text, ThemeColour("theme_selected_fg_color"));
        EXPECT_EQ(p.button_face, p.window);
        // The derived roles keep the order of a lit edge's colours.
        auto grey = [](uint32_t c) { return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF); };
        // The brightness is the plain sum of the three channels, so 0x102030 counts as 16 + 32 +
        // 48 = 96. The strict order checked is light, window, mid, dark, shadow.
        EXPECT_GT(grey(p.light), grey(p.window));
        EXPECT_LT(grey(p.mid), grey(p.window));
        EXPECT_LT(grey(p.dark), grey(p.mid));
        EXPECT_LT(grey(p.shadow), grey(p.dark));
        uint32_t ambient = 0;
        ASSERT_EQ(tessel_ambient_back_color(host, &ambient), TESSEL_OK);
        EXPECT_EQ(ambient, TESSEL_WINDOW_BACK_COLOR);
        // A toolbar that sets no BackColor shows the window's background.
        Show(bar, ToolbarWidthPx, dark ? "dark" : "light");
        EXPECT_TRUE(PumpUntil([&] { return PixelAt(1, 1) == OnScreen(p.window); }))
            << std::hex << PixelAt(1, 1) << " is not the theme's " << p.window;
        // The second pass needs a host that opens under the dark preference, so the first pass
        // takes down its widgets, drops the dead pointers from the list and shuts the host down.
        for (GtkWidget* w : Windows) gtk_widget_destroy(w);
        Windows.clear();
        tessel_gtk_shutdown();
    }
}

TEST_F(Gtk3ThemeTest, ASwitchAtRunTimeSetsThePaletteAndEveryWidgetRedefinesItsToolbar) {
    int heardA = 0, heardB = 0;
    GtkWidget* a = NewFollowingToolbar(&heardA);
    GtkWidget* b = NewFollowingToolbar(&heardB);
    ASSERT_TRUE(a && b);
    tessel_control* c = tessel_gtk_widget_get_control(a);
    // Turns Bold on, so that the handler has a flag to carry through the redefinition.
    Call(c, "PressButton", {tessel_string("Bold")});
    ASSERT_EQ(OnFlag(c, "Bold"), 1);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), a, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
    Show(box, ToolbarWidthPx);
    // Kept from before the switch, because ThemeColour later answers for the dark theme.
    const uint32_t light = ThemeColour("theme_bg_color");
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(1, 1) == OnScreen(light); }));

    PreferDark(true);
    ASSERT_TRUE(PumpUntil([&] { return heardA == 1 && heardB == 1; })) << heardA << ", " << heardB;
    const uint32_t dark = ThemeColour("theme_bg_color");
    // If both themes had the same background, the pixel checks below would pass without any
    // repainting.
    ASSERT_NE(dark, light);
    tessel_palette p{};
    ASSERT_EQ(tessel_get_palette(tessel_gtk_host(nullptr), &p), TESSEL_OK);
    EXPECT_EQ(p.window, dark);
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(1, 1) == OnScreen(dark); })) << "the toolbar kept the light background";
    // The box stacks the toolbars without spacing, so this row lies in the second one, just under
    // the first.
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(1, ToolbarHeightPx + 1) == OnScreen(dark); }));
    EXPECT_EQ(OnFlag(c, "Bold"), 1) << "the on flag was kept";

    PreferDark(true);  // no change: no signal
    // The counters stand at 1, so reaching 2 takes one signal per widget for the two calls
    // together.
    PreferDark(false);
    ASSERT_TRUE(PumpUntil([&] { return heardA == 2 && heardB == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(1, 1) == OnScreen(light); }));
}

TEST_F(Gtk3ThemeTest, ASwitchWhileTheTooltipShowsKeepsTheTooltipsOwnColours) {
    int heard = 0;
    GtkWidget* bar = NewToolbar();
    ASSERT_NE(bar, nullptr);
    g_signal_connect(bar, "palette-changed", G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }),
                     &heard);
    const tessel_value on = tessel_boolean(1);
    tessel_set(tessel_gtk_widget_get_control(bar), "ShowToolTip", &on);
    Show(bar, ToolbarWidthPx);
    EXPECT_EQ(Xdotool("mousemove " + std::to_string(ButtonX(0) + 14) + " 18"), "");
    tessel_popup popup{};
    ASSERT_TRUE(PumpUntil([&] {
        return tessel_surface_popup(tessel_gtk_widget_get_control(bar), &popup) == TESSEL_OK && popup.visible;
    }, 4000));
    COLORREF inside = CLR_INVALID;
    // The popup can be reported visible before its pixels are on the screen. It counts as drawn
    // once a point 2 pixels inside its corner differs from one 3 pixels outside.
    ASSERT_TRUE(PumpUntil([&] {
        inside = PixelAt(popup.x + 2, popup.y + 2);
        return inside != CLR_INVALID && inside != PixelAt(popup.x - 3, popup.y - 3);
    })) << "the tooltip did not show";
    PreferDark(true);
    ASSERT_TRUE(PumpUntil([&] { return heard == 1; }));
    // Asked again because the switch may have moved or hidden the tooltip; the colour is compared
    // only if it still shows.
    ASSERT_EQ(tessel_surface_popup(tessel_gtk_widget_get_control(bar), &popup), TESSEL_OK);
    if (popup.visible) {
        EXPECT_EQ(PixelAt(popup.x + 2, popup.y + 2), inside);
    }
}

TEST_F(Gtk3ThemeTest, ASwitchWhileAMessageBoxIsOpenIsHeardAndTheBoxStillCloses) {
    int heard = 0;
    GtkWidget* bar = NewFollowingToolbar(&heard);
    ASSERT_NE(bar, nullptr);
    Show(bar, ToolbarWidthPx);
    ExpectBoxes = true;
    struct Watch {
        int* Heard;
        bool Switched = false, Answered = false;
    } watch{&heard};
    // While the box is open: switch the theme, then, once it was heard, answer.
    const guint source = g_timeout_add(20, [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GList* toplevels = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* l = toplevels; l != nullptr; l = l->next)
            if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) dialog = GTK_WIDGET(l->data);
        // The caller owns the list but not the windows in it, so only the list is freed.
        g_list_free(toplevels);
        if (dialog == nullptr) return G_SOURCE_CONTINUE;
        if (!w->Switched) {
            w->Switched = true;
            PreferDark(true);
            return G_SOURCE_CONTINUE;
        }
        // Answering only after the signal proves that it arrived while the box was still open.
        if (*w->Heard == 0) return G_SOURCE_CONTINUE;
        w->Answered = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
    }, &watch);
    const tessel_value args[2] = {tessel_string("Nothing"), tessel_string("tip")};
    // Does not return until the box is answered, which is why the timer has to do the switching
    // and the answering.
    tessel_call(tessel_gtk_widget_get_control(bar), "SetButtonToolTip", args, 2, nullptr);  // the box
    EXPECT_TRUE(watch.Answered);
    // An answered timer has already removed itself. One still running would go on using watch, a
    // local, after the test returns.
    if (!watch.Answered) g_source_remove(source);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(PumpUntil([&] { return PixelAt(1, 1) == OnScreen(ThemeColour("theme_bg_color")); }));
}
