/*
 * Works out how much of a toolbar stays in view when the widget is too narrow, and offers the rest
 * in a menu. The widget's Layout asks VisibleWidth for the edge and places the button there. Each
 * time the menu opens, Fill calls back into the widget for the buttons beyond that edge, and a
 * chosen item goes back by name through Press. The button keeps no list of its own between
 * openings.
 */
#include "Overflow.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>
#include <map>

namespace tessel::qtwidget {

namespace {

constexpr int StateHidden = 3;

}  // namespace

// For example, with buttons at 0-30, 30-60 and 60-90, a width of 80 and an overflow button of 12,
// the edge starts at 68. That lies inside the third button, so it moves to 60, where nothing
// straddles it.
int VisibleWidth(const std::vector<tessel::ButtonInfo>& buttons, int totalWidthPx, int widthPx,
                 int overflowWidthPx) {
    if (totalWidthPx <= widthPx) return -1;
    // A widget that shows every button wholly needs no overflow button: only
    // background is cut.
    const bool allFit = std::all_of(buttons.begin(), buttons.end(), [&](const tessel::ButtonInfo& b) {
        return b.State == StateHidden || b.X + b.WidthPx <= widthPx;
    });
    if (allFit) return -1;
    // A widget narrower than the overflow button gets 0 rather than a negative width, which
    // callers would read as "no overflow".
    int visible = std::max(widthPx - overflowWidthPx, 0);
    // Each step moves the edge to a cut button's left, which may cut another
    // that overlaps it: go on until no shown button straddles the edge.
    for (bool moved = true; moved;) {
        moved = false;
        for (const tessel::ButtonInfo& b : buttons) {
            if (b.State == StateHidden || b.WidthPx <= 0) continue;
            if (b.X < visible && visible < b.X + b.WidthPx) {
                visible = std::max(b.X, 0);
                moved = true;
            }
        }
    }
    return visible;
}

std::vector<tessel::ButtonInfo> CutButtons(const std::vector<tessel::ButtonInfo>& buttons, int visibleWidthPx) {
    std::vector<tessel::ButtonInfo> cut;
    // Without this test, -1 would count as an edge and list buttons that are in full view.
    if (visibleWidthPx < 0) return cut;
    for (const tessel::ButtonInfo& b : buttons)
        if (b.State != StateHidden && b.X + b.WidthPx > visibleWidthPx) cut.push_back(b);
    return cut;
}

std::string ItemText(const tessel::ButtonInfo& b) {
    return !b.Label.empty() ? b.Label : !b.ToolTip.empty() ? b.ToolTip : b.Name;
}

OverflowButton::OverflowButton(QWidget* toolbar, std::function<std::vector<tessel::ButtonInfo>()> cut,
                               std::function<void(const std::string&)> press)
    : QToolButton(toolbar), Cut(std::move(cut)), Press(std::move(press)) {
    setObjectName(QStringLiteral("tessel-overflow"));
    setAccessibleName(QStringLiteral("More buttons"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, this));
    auto* menu = new QMenu(this);
    // Filling on aboutToShow lets the items show the on and enabled flags of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this] { Fill(); });
    setMenu(menu);
}

int OverflowButton::ExtentFor(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, widget);
}

QSize OverflowButton::sizeHint() const {
    const int extent = ExtentFor(this);
    return QSize(extent, extent);
}

void OverflowButton::Fill() {
    QMenu* items = menu();
    items->clear();
    std::map<int, QActionGroup*> groups;
    for (const tessel::ButtonInfo& b : Cut()) {
        // Qt reads a single & in an action's text as a shortcut mark, so "Cut & Paste" is passed
        // as "Cut && Paste".
        QAction* item = items->addAction(QString::fromStdString(ItemText(b)).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The lambda below keeps this copy, since the list being looped over is gone by the time
        // an item is chosen.
        const std::string name = b.Name;
        if (b.ButtonKind != tessel::ButtonInfo::Kind::Push) {
            item->setCheckable(true);
            item->setChecked(b.On);
        }
        // A radio group's members look like the options they are.
        if (b.ButtonKind == tessel::ButtonInfo::Kind::Radio && b.Group != 0) {
            // The reference points into the map, so the group made for the first member is found
            // again by the later ones.
            QActionGroup*& group = groups[b.Group];
            if (group == nullptr) group = new QActionGroup(items);
            item->setActionGroup(group);
        }
        item->setEnabled(b.Reacts);
        // Press may destroy the widget, and this button with it: nothing
        // follows it.
        connect(item, &QAction::triggered, this, [this, name] { Press(name); });
    }
}

void OverflowButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Shift is not tested, so Shift+Enter opens the menu too.
        if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
            event->accept();
            showMenu();
            return;
        }
        break;
    default: break;
    }
    QToolButton::keyPressEvent(event);
}

// The extension arrow alone, without the menu's own indicator beside it.
void OverflowButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

// Going back focuses the toolbar with the backtab reason, which its focusInEvent uses to enter
// from the end.
bool OverflowButton::focusNextPrevChild(bool next) {
    if (!next && parentWidget() != nullptr) {
        parentWidget()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QToolButton::focusNextPrevChild(next);
}

}  // namespace tessel::qtwidget
