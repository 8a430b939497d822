// A Tessel toolbar as a Qt widget: place it in any QWidget tree (a
// QMainWindow's tool bar area, a layout, a dialog) and script it through its
// control.
//
//     #include <tessel/qt/TesselWidget.h>
//
//     QApplication app(argc, argv);
//     tessel::TesselWidget bar;                         // the control's own extent
//     tessel::Control c = bar.control();
//     c.Set("BitmapPath", "/path/to/art");
//     c.Call("StartForm", {"Main"});
//     c.Call("AddButton", {"Play", "2,play.bmp,10,4"});
//     c.Call("EndForm");
//     c.Call("OpenForm", {"Main"});
//     c.On("ButtonPress", [](const tessel::Args& a) { qInfo("%s", a[0].AsString().c_str()); });
//     bar.show();
//     return app.exec();
//
// One header for Qt 6 and Qt 5.15: link libtessel-qt6 (pkg-config
// tessel-qt6, CMake Tessel::Qt) or libtessel-qt5 (tessel-qt5, Tessel::Qt5),
// the library of your program's Qt; the class and its behaviour are the
// same.
//
// The widget is a host of Tessel's embedding API in surface mode (see
// <tessel/tessel.hpp>): the control draws into a frame buffer that the widget
// copies to the screen, damaged rectangles only; the pointer's hover, press,
// release and leave reach the control; the control's timers run on Qt's event
// loop; its tooltip is a top-level window of its own (Qt::ToolTip) and its
// message boxes are modal QMessageBoxes. Everything runs on the thread of the
// QApplication.
//
// Colours. The widgets are the controls' container: before the process's
// first control is made they fill the host's palette (Host::SetPalette) from
// the QApplication's palette, role by role (Window, WindowText, Base, Text,
// Button as ButtonFace, ButtonText, Highlight, HighlightedText as
// HighlightText, Light, Mid, Dark, Shadow), and make WindowBackColor the
// ambient back colour, so that a toolbar whose BackColor the program leaves
// alone shows its window's background. When the application's palette
// changes (QApplication::setPalette, a new theme), the host's palette follows
// at once and what is translated as it paints shows the new colours; the
// background behind the buttons is composed when the toolbar is first drawn,
// so each widget then emits paletteChanged(), after which the program
// defines its toolbar again (ResetControl, then its definition). The tooltip
// keeps its own colours.
//
// Overflow. Given less room than its toolbar needs (a narrow window, a
// layout), the widget shows only the buttons that fit wholly and, after
// them, a QToolButton (objectName "tessel-overflow", accessible name "More
// buttons") whose menu lists the others, as a QToolBar's extension does:
// each by its label, else its tooltip, else its name; toggles and radio
// members checkable, showing their on flag; buttons that do not react
// disabled. Choosing one presses it through the control's PressButton, with
// the events of the Space key. The widget's minimum width is then the
// overflow button's. setOverflow(false) clips instead.
//
// The keyboard. The widget is one stop of its window's Tab chain (focus
// policy Qt::TabFocus while its open form has a button to focus, else
// Qt::NoFocus: a click leaves the focus where it was, as on a tool bar).
// Tab or Shift+Tab into it puts the keyboard focus back on the button last
// used (the entry button the first time) with the focus ring; Left, Right,
// Up, Down, Home and End move it; Space and Return (or Enter) click the
// focused button through PressButton; Escape hides the ring (a second Escape
// goes on to the parent, so a dialog still closes); Tab or Shift+Tab from the
// toolbar hands Qt's focus on along the chain, Tab to the overflow button
// first while it shows (Space, Return, Enter or Down open its menu;
// Shift+Tab comes back). The ring shows only after keys: a click on the
// control hides it. Buttons the overflow cuts are out of the keys' reach.
//
// Screen readers. The widget's QAccessibleInterface (role ToolBar) is named
// "Toolbar" until the program names it (setAccessibleName). Its children are
// the open form's buttons, in reading order, each radio group's members
// gathered in a child of role Grouping of their own (so a screen reader
// counts "1 of 3" within the group), and the overflow button last while it
// shows. A button's role is Button, CheckBox (a toggle) or RadioButton (a
// radio group's member); its name the label's text, else the tooltip, else
// the button's name; its description the tooltip when it says more than the
// name (never the same text twice); its states disabled, invisible (hidden),
// offscreen (cut by the overflow), focusable, focused, checkable and
// checked; its rectangle in screen coordinates; and a press action that
// clicks it through PressButton. Entering the toolbar with the keyboard
// reports the toolbar's focus first, then the button's. Focus moves, state,
// name, description and place changes and another form opening are sent as
// QAccessible events, which Qt's bridge (AT-SPI on Linux) carries on. The
// widget keeps the control's OnButtonsChanged for this: connect to
// buttonsChanged() instead of binding it yourself.
//
// Errors. What fails throws tessel::Error with a sentence, as everywhere in
// the embedding API. An exception that an event handler of the control throws
// while the widget delivers Qt's input cannot travel through Qt's event loop:
// the widget catches it and reports its text through qWarning.
//
// Re-entry. The control's event handlers run inside the widget's own handling
// of Qt's input and timers (and inside Control::Call and the like, as with any
// host). They may call the control, show dialogs, and destroy the widget,
// with delete or deleteLater: the widget touches nothing of itself once it is
// gone, and the control goes once its own code has returned.
#pragma once

#include <tessel/tessel.hpp>

#include <QWidget>

#include <memory>

// The library exports this class alone.
#define TESSEL_QT_EXPORT __attribute__((visibility("default")))

namespace tessel {

namespace qtwidget {
class AccessibleSource;
AccessibleSource* SourceOf(QObject* object);
}  // namespace qtwidget

class TESSEL_QT_EXPORT TesselWidget : public QWidget {
    Q_OBJECT

public:
    // Makes a control through its module's class factory (the TESSEL.OCX
    // installed with the library, unless options name a ProgId or a module
    // file) and shows it. options.WidthPx and HeightPx, when not -1, give the
    // control's size; X and Y are not used (the widget's place in its parent
    // is the layout's business). The first widget of the process makes the
    // shared host (see host()).
    //
    // Throws tessel::Error, and nothing is left behind, when no QApplication
    // exists yet, when the ProgId is not registered, when the module cannot
    // be loaded, or when another (non-surface) Host already lives in the
    // process.
    explicit TesselWidget(const tessel::ControlOptions& options = {}, QWidget* parent = nullptr);
    // Destroys the control (at once, or, inside one of its event handlers,
    // once its code has returned), its tooltip window and every message box
    // it opened.
    ~TesselWidget() override;

    // The control the widget shows: script it with Set, Get, Call and On. A
    // handle: copies name the same control; once the widget is destroyed
    // every call on it but Alive() throws Error("the control is destroyed").
    tessel::Control control() const;

    // sizeHint is the control's extent in logical pixels (it follows the
    // control when a form of another size opens). With the overflow on (the
    // default) the widget may be narrower: its minimum width is the overflow
    // button's, and its horizontal size policy QSizePolicy::Maximum; with it
    // off the size policy is fixed and the minimum is the whole extent. The
    // height is always the control's.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Turns the overflow button on (the default) or off. Off, a widget given
    // less room than its toolbar shows its left part and the rest is out of
    // sight and of the keys' reach until the widget grows again.
    void setOverflow(bool on);
    bool overflow() const;

    // The process's one surface host, which every TesselWidget shares: made
    // by the first widget (or the first call here) and ended, with every
    // control still on it, when the QApplication is destroyed; the next call
    // after a new QApplication makes a new one. Use it to load pictures
    // (LoadPicture), to bind a log callback (OnLog) and to answer the
    // controls' message boxes yourself (OnMessageBox replaces the widgets'
    // default, a modal QMessageBox with the control's text; an empty handler
    // leaves boxes unanswered, which closes them at once). Throws
    // tessel::Error when no QApplication exists, or from another thread than
    // the application's. Leave its Shutdown, PlaceForm and input calls
    // alone: the widgets drive it. (Shut down anyway, it leaves every widget
    // showing its last pixels and taking no input, and new widgets throw
    // until the next QApplication.)
    static tessel::Host& host();

signals:
    // The control's accessible view changed (Control::Buttons): a form
    // opened, or a button's state, on flag, label, tooltip or place changed.
    // Emitted once the control's code has returned.
    void buttonsChanged();
    // The application's palette changed and the host's palette with it
    // (see Colours): define the toolbar again (ResetControl, then the
    // definition, putting the on flags back) to compose its background in
    // the new colours. Emitted from Qt's event loop once no message box of a
    // control is open.
    void paletteChanged();

protected:
    // Qt's events, as the class description says: the paint copies the
    // control's damaged pixels, the pointer's moves, presses, releases and
    // leave go to the control (a right click is the control's: no context
    // menu of the parent opens), hiding the widget hides its tooltip, and a
    // resize places the overflow button.
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The keyboard, as the class description says.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend qtwidget::AccessibleSource* qtwidget::SourceOf(QObject* object);
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tessel
