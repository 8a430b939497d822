// A Tessel toolbar as a Qt 6 widget: place it in any QWidget tree (a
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
// The widget is a host of Tessel's embedding API in surface mode (see
// <tessel/tessel.hpp>): the control draws into a frame buffer that the widget
// copies to the screen, damaged rectangles only; the pointer's hover, press,
// release and leave reach the control; the control's timers run on Qt's event
// loop; its tooltip is a top-level window of its own (Qt::ToolTip) and its
// message boxes are modal QMessageBoxes. Everything runs on the thread of the
// QApplication.
//
// The keyboard. The widget is one stop of its window's Tab chain (focus
// policy Qt::TabFocus while its open form has a button to focus, else
// Qt::NoFocus: a click leaves the focus where it was, as on a tool bar).
// Tab or Shift+Tab into it puts the keyboard focus on the entry button with
// the focus ring; Left, Right, Up, Down, Home and End move it; Space and
// Return (or Enter) click the focused button through PressButton; Escape
// hides the ring (a second Escape goes on to the parent, so a dialog still
// closes); Tab or Shift+Tab from the toolbar hands Qt's focus on along the
// chain. The ring shows only after keys: a click on the control hides it.
//
// Screen readers. The widget's QAccessibleInterface (role ToolBar) has one
// child per button of the open form, in reading order: role Button,
// CheckBox (a toggle) or RadioButton (a radio group's member); name the
// label's text, else the tooltip, else the button's name; description the
// tooltip; states disabled, invisible (hidden), focusable, focused,
// checkable and checked; its rectangle in screen coordinates; and a press
// action that clicks it through PressButton. Focus moves, state, name,
// description and place changes and another form opening are sent as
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

    // The control's extent in logical pixels (it follows the control when a
    // form of another size opens). The widget's size policy is fixed: layouts
    // give it this size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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

protected:
    // Qt's events, as the class description says: the paint copies the
    // control's damaged pixels, the pointer's moves, presses, releases and
    // leave go to the control (a right click is the control's: no context
    // menu of the parent opens), and hiding the widget hides its tooltip.
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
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
