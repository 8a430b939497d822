// The overflow button: when the widget is given less room than its toolbar
// needs, the buttons that do not fit wholly are reachable from a button at
// the end of the visible part, as a QToolBar's extension is. The rule for
// what is cut, and the button with its menu.
#pragma once

#include <tessel/tessel.hpp>

#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace tessel::qtwidget {

// How much of a toolbar of totalWidthPx a widget of widthPx shows when the
// overflow button takes overflowWidthPx of it: -1 when every shown button
// fits wholly in widthPx (no overflow button), else the largest width <=
// widthPx - overflowWidthPx (and >= 0) that cuts no shown button in half.
int VisibleWidth(const std::vector<tessel::ButtonInfo>& buttons, int totalWidthPx, int widthPx,
                 int overflowWidthPx);

// The buttons a visible width leaves out, in reading order: those whose
// right edge lies beyond it, hidden ones left out. None for -1.
std::vector<tessel::ButtonInfo> CutButtons(const std::vector<tessel::ButtonInfo>& buttons, int visibleWidthPx);

// What a menu item says for a button: its label, else its tooltip, else its
// name (as a screen reader names it).
std::string ItemText(const tessel::ButtonInfo& button);

// The button itself: objectName "tessel-overflow", accessible name "More
// buttons", the style's tool bar extension arrow. Its menu, filled afresh
// each time it opens, lists Cut() as items (toggles and radio members
// checkable, showing their on flag; buttons that do not react disabled);
// choosing one calls Press with the button's name. Space, Enter, Return and
// Down open the menu; Shift+Tab goes back to the toolbar.
class OverflowButton final : public QToolButton {
public:
    OverflowButton(QWidget* toolbar, std::function<std::vector<tessel::ButtonInfo>()> cut,
                   std::function<void(const std::string&)> press);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The button's width (and height) in widget's style: the style's extent
    // of a tool bar's extension.
    static int ExtentFor(const QWidget* widget);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void Fill();

    std::function<std::vector<tessel::ButtonInfo>()> Cut;
    std::function<void(const std::string&)> Press;
};

}  // namespace tessel::qtwidget
