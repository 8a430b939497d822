// The accessible tree of a TesselWidget and the events that keep Qt's
// accessibility (and through it the screen readers) up to date.
//
// Sections: what a button says · the tool bar · a radio group · a button ·
// events.
#include "Accessible.h"

#include <QWindow>

#include <algorithm>

namespace tessel::qtwidget {

namespace {

// These two are the values of ButtonInfo::State this code tests for. They must stay equal to what
// the source of the buttons puts there; a button with another value counts as neither disabled nor
// hidden.
constexpr int StateDisabled = 1;
constexpr int StateHidden = 3;

// Qt offers a factory the object's class name and then those of its base classes, so a class
// derived from TesselWidget is matched when its base name comes round. Returning null lets Qt try
// its other factories.
QAccessibleInterface* ToolbarFactory(const QString& className, QObject* object) {
    // The isWidgetType() test is what makes the static_cast below valid. A widget without a source
    // is left to Qt, since the tool bar reads its buttons from there.
    if (className == QLatin1String("tessel::TesselWidget") && object != nullptr && object->isWidgetType() &&
        SourceOf(object) != nullptr)
        return new AccessibleToolbar(static_cast<QWidget*>(object));
    return nullptr;
}

// ---------------------------------------------------------------------------
// What a button says.

// Its name: the label, else the tooltip, else the button's name.
QString SpokenName(const tessel::ButtonInfo& b) {
    // A text counts as missing only when it is empty: a label of one blank is still the name. With
    // Label "", ToolTip "Bold" and Name "b1" the result is "Bold".
    const std::string& text = !b.Label.empty() ? b.Label : !b.ToolTip.empty() ? b.ToolTip : b.Name;
    return QString::fromStdString(text);
}

// Its description: the tooltip when it says more than the name. A button
// named by its tooltip, or whose label says the same, describes nothing, so
// that a screen reader never says one text twice.
QString Description(const tessel::ButtonInfo& b) {
    const QString tip = QString::fromStdString(b.ToolTip);
    // Blanks at the ends and case do not count: label "Save" with tooltip " save " gives no
    // description, while "Save the file" is returned as it stands.
    if (tip.trimmed().compare(SpokenName(b).trimmed(), Qt::CaseInsensitive) == 0) return {};
    return tip;
}

// Group 0 means no group, so a radio button with 0 hangs directly under the tool bar. Item and
// Entry rely on the same meaning to tell a button from a group.
bool InGroup(const tessel::ButtonInfo& b) { return b.ButtonKind == tessel::ButtonInfo::Kind::Radio && b.Group != 0; }

// In the widget's own coordinates; callers that answer Qt with a rectangle map it to the screen
// themselves.
QRect RectOf(const tessel::ButtonInfo& b) { return QRect(b.X, b.Y, b.WidthPx, b.HeightPx); }

// Beyond what the widget shows: cut by the overflow.
bool Offscreen(const tessel::ButtonInfo& b, int visibleWidthPx) {
    // A negative width means nothing is cut. Otherwise a button that is only partly cut counts
    // too: with X 90, width 24 and 100 visible, 114 > 100 is offscreen, while a button ending
    // exactly at 100 is not.
    return visibleWidthPx >= 0 && b.X + b.WidthPx > visibleWidthPx;
}

// Used both by state() and by NotifyButtonsChanged, so that the changes announced agree with what
// a screen reader then reads.
QAccessible::State StateOf(const tessel::ButtonInfo& b, bool focused, int visibleWidthPx) {
    QAccessible::State s;
    const bool checkable = b.ButtonKind != tessel::ButtonInfo::Kind::Push;
    s.disabled = b.State == StateDisabled;
    s.invisible = b.State == StateHidden;
    s.offscreen = Offscreen(b, visibleWidthPx);
    s.focusable = b.Reacts;
    s.focused = focused;
    s.checkable = checkable;
    // On is ignored for a push button, which can never be reported as checked.
    s.checked = checkable && b.On;
    return s;
}

// The pointer returned points into the vector passed in, so it may be kept only as long as that
// vector lives unchanged. With duplicate names the first button wins.
const tessel::ButtonInfo* Find(const std::vector<tessel::ButtonInfo>& buttons, const std::string& name) {
    for (const tessel::ButtonInfo& b : buttons)
        if (b.Name == name) return &b;
    return nullptr;
}

// Copies, in the order of the list. An empty result is how the rest of the code learns that a
// group no longer exists.
std::vector<tessel::ButtonInfo> MembersOf(const std::vector<tessel::ButtonInfo>& buttons, int group) {
    std::vector<tessel::ButtonInfo> members;
    for (const tessel::ButtonInfo& b : buttons)
        if (InGroup(b) && b.Group == group) members.push_back(b);
    return members;
}

// The query creates the interface if the widget has none yet. The dynamic_cast gives null when the
// widget's interface is of another kind, so callers must test the result.
AccessibleToolbar* ToolbarOf(QWidget* widget) {
    return widget != nullptr ? dynamic_cast<AccessibleToolbar*>(QAccessible::queryAccessibleInterface(widget))
                             : nullptr;
}

// What the tool bar's children are made of: each button's place in the tree.
std::vector<std::pair<std::string, int>> Shape(const std::vector<tessel::ButtonInfo>& buttons) {
    // Names, order and groups count, but not labels, states or sizes: swapping two buttons changes
    // the shape, renaming a label does not.
    std::vector<std::pair<std::string, int>> shape;
    for (const tessel::ButtonInfo& b : buttons) shape.emplace_back(b.Name, InGroup(b) ? b.Group : 0);
    return shape;
}

}  // namespace

// Qt drops its factories with each QApplication, and adds one only once.
void InstallAccessibleFactory() { QAccessible::installFactory(ToolbarFactory); }

// ---------------------------------------------------------------------------
// The tool bar.

AccessibleToolbar::AccessibleToolbar(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ToolBar) {}

AccessibleToolbar::~AccessibleToolbar() {
    // Registered interfaces belong to Qt's cache and do not go with the tool bar by themselves, so
    // each one is deleted through its id.
    for (const Entry& entry : Cached) QAccessible::deleteAccessibleInterface(entry.Id);
}

// A tool bar's name tells a listener where the focus went: "Toolbar" until
// the program gives one (QWidget::setAccessibleName).
QString AccessibleToolbar::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString given = widget()->accessibleName();
        return given.isEmpty() ? QStringLiteral("Toolbar") : given;
    }
    return QAccessibleWidget::text(t);
}

// The direct children in reading order, built anew from the source on each call. A group appears
// once, where its first member stands: button A, a radio of group 2, button B and another radio of
// group 2 give A, group 2, B.
std::vector<AccessibleToolbar::Item> AccessibleToolbar::Items() const {
    std::vector<Item> items;
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return items;
    std::vector<int> groups;
    for (const tessel::ButtonInfo& b : source->AccessibleButtons()) {
        if (!InGroup(b)) {
            items.push_back(Item{b.Name, 0});
        } else if (std::find(groups.begin(), groups.end(), b.Group) == groups.end()) {
            groups.push_back(b.Group);
            items.push_back(Item{{}, b.Group});
        }
    }
    return items;
}

QAccessibleInterface* AccessibleToolbar::InterfaceOf(const Item& item) const {
    return item.Group != 0 ? GroupNumbered(item.Group) : ButtonNamed(item.Name);
}

// Makes the interface on first request and hands out the same one afterwards, so a screen reader
// keeps one object per button. A cached entry is returned without looking at the current buttons;
// Prune removes the entries whose button has gone.
QAccessibleInterface* AccessibleToolbar::ButtonNamed(const std::string& name) const {
    for (const Entry& entry : Cached)
        if (entry.Group == 0 && entry.Name == name) return QAccessible::accessibleInterface(entry.Id);
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || Find(source->AccessibleButtons(), name) == nullptr) return nullptr;
    auto* button = new AccessibleButton(widget(), name);
    // Registering gives the interface to Qt's cache. Only the id is kept here, and it is what
    // Prune and the destructor delete by.
    Cached.push_back(Entry{name, 0, QAccessible::registerAccessibleInterface(button)});
    return button;
}

// The counterpart of ButtonNamed for groups. The callers here pass a non-zero number, because 0
// marks the entries that are buttons.
QAccessibleInterface* AccessibleToolbar::GroupNumbered(int group) const {
    for (const Entry& entry : Cached)
        if (entry.Group == group) return QAccessible::accessibleInterface(entry.Id);
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || group == 0 || MembersOf(source->AccessibleButtons(), group).empty()) return nullptr;
    auto* grouping = new AccessibleGroup(widget(), group);
    Cached.push_back(Entry{{}, group, QAccessible::registerAccessibleInterface(grouping)});
    return grouping;
}

// Deletes the interface and drops its entry in one step, so that no id stays behind for a deleted
// object. A button that merely moved to another group keeps its interface, since its name is still
// found and parent() works out its place afresh.
void AccessibleToolbar::Prune(const std::vector<tessel::ButtonInfo>& buttons) {
    std::erase_if(Cached, [&](const Entry& entry) {
        const bool alive = entry.Group != 0 ? !MembersOf(buttons, entry.Group).empty()
                                            : Find(buttons, entry.Name) != nullptr;
        if (alive) return false;
        QAccessible::deleteAccessibleInterface(entry.Id);
        return true;
    });
}

int AccessibleToolbar::childCount() const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return 0;
    // The overflow widget, when there is one, is counted after the buttons and groups. child() and
    // indexOfChild() must keep to the same order.
    return int(Items().size()) + (source->OverflowWidget() != nullptr ? 1 : 0);
}

QAccessibleInterface* AccessibleToolbar::child(int index) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || index < 0) return nullptr;
    const std::vector<Item> items = Items();
    if (index < int(items.size())) return InterfaceOf(items[std::size_t(index)]);
    QWidget* overflow = source->OverflowWidget();
    // With three items, index 3 is the overflow widget and index 4 is null.
    if (index == int(items.size()) && overflow != nullptr) return QAccessible::queryAccessibleInterface(overflow);
    return nullptr;
}

// The inverse of child(). Items are matched by name or group number, not by pointer. A button
// inside a group gives -1, because the tool bar's child there is the group.
int AccessibleToolbar::indexOfChild(const QAccessibleInterface* child) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || child == nullptr) return -1;
    const std::vector<Item> items = Items();
    QWidget* overflow = source->OverflowWidget();
    if (overflow != nullptr && child->object() == overflow) return int(items.size());
    const auto* button = dynamic_cast<const AccessibleButton*>(child);
    const auto* grouping = dynamic_cast<const AccessibleGroup*>(child);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (grouping != nullptr && items[i].Group == grouping->Number()) return int(i);
        if (button != nullptr && items[i].Group == 0 && items[i].Name == button->ButtonName()) return int(i);
    }
    return -1;
}

QAccessibleInterface* AccessibleToolbar::childAt(int x, int y) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return nullptr;
    // Qt passes screen coordinates, while the buttons' rectangles are in those of the widget.
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    if (QWidget* overflow = source->OverflowWidget(); overflow != nullptr && overflow->geometry().contains(at))
        return QAccessible::queryAccessibleInterface(overflow);
    // What the widget does not show is nobody's: hidden buttons, and those
    // the overflow cuts.
    const int visible = source->VisibleWidthPx();
    // With 100 visible, x from 0 to 99 can hit a button. One that is partly cut can still be hit
    // on the part that shows.
    if (visible >= 0 && at.x() >= visible) return nullptr;
    // For a grouped button the answer is its group, the direct child; the group's own childAt()
    // then finds the button.
    for (const tessel::ButtonInfo& b : source->AccessibleButtons())
        if (b.State != StateHidden && RectOf(b).contains(at))
            return InGroup(b) ? GroupNumbered(b.Group) : ButtonNamed(b.Name);
    return nullptr;
}

// Unlike childAt(), this returns the focused button itself even when it sits in a group.
QAccessibleInterface* AccessibleToolbar::focusChild() const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return nullptr;
    if (QWidget* overflow = source->OverflowWidget(); overflow != nullptr && overflow->hasFocus())
        return QAccessible::queryAccessibleInterface(overflow);
    const std::string focused = source->FocusedButton();
    return focused.empty() ? nullptr : ButtonNamed(focused);
}

// ---------------------------------------------------------------------------
// A radio group.

std::vector<tessel::ButtonInfo> AccessibleGroup::Members() const {
    // Read from the source at each call, so the group holds no list that could grow stale. Without
    // a source it has no members, and isValid() turns false.
    AccessibleSource* source = SourceOf(Widget.data());
    return source != nullptr ? MembersOf(source->AccessibleButtons(), Group) : std::vector<tessel::ButtonInfo>{};
}

bool AccessibleGroup::isValid() const { return !Members().empty(); }

QWindow* AccessibleGroup::window() const { return Widget ? Widget->window()->windowHandle() : nullptr; }

QAccessibleInterface* AccessibleGroup::parent() const {
    return Widget ? QAccessible::queryAccessibleInterface(Widget.data()) : nullptr;
}

int AccessibleGroup::childCount() const { return int(Members().size()); }

QAccessibleInterface* AccessibleGroup::child(int index) const {
    const std::vector<tessel::ButtonInfo> members = Members();
    AccessibleToolbar* toolbar = ToolbarOf(Widget.data());
    if (toolbar == nullptr || index < 0 || index >= int(members.size())) return nullptr;
    // Asked through the tool bar, whose cache ensures that the group and the tool bar hand out the
    // same interface for one button.
    return toolbar->ButtonNamed(members[std::size_t(index)].Name);
}

int AccessibleGroup::indexOfChild(const QAccessibleInterface* child) const {
    const auto* button = dynamic_cast<const AccessibleButton*>(child);
    if (button == nullptr) return -1;
    const std::vector<tessel::ButtonInfo> members = Members();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].Name == button->ButtonName()) return int(i);
    return -1;
}

QAccessibleInterface* AccessibleGroup::childAt(int x, int y) const {
    AccessibleToolbar* toolbar = ToolbarOf(Widget.data());
    if (toolbar == nullptr) return nullptr;
    const QPoint at = Widget->mapFromGlobal(QPoint(x, y));
    for (const tessel::ButtonInfo& b : Members())
        if (b.State != StateHidden && RectOf(b).contains(at)) return toolbar->ButtonNamed(b.Name);
    return nullptr;
}

QRect AccessibleGroup::rect() const {
    if (!Widget) return {};
    QRect around;
    // Uniting with a null rectangle gives the other one, so the first shown member starts the
    // area. Members at x 10 and x 40, both 24 wide, give x 10 and width 54, the gap included. If
    // all are hidden it stays null and the result is empty.
    for (const tessel::ButtonInfo& b : Members())
        if (b.State != StateHidden) around |= RectOf(b);
    return around.isNull() ? QRect() : QRect(Widget->mapToGlobal(around.topLeft()), around.size());
}

QAccessible::State AccessibleGroup::state() const {
    QAccessible::State s;
    const std::vector<tessel::ButtonInfo> members = Members();
    // Must come before the all_of below, which is true for an empty list and would report a
    // vanished group as merely invisible.
    if (members.empty()) {
        s.invalid = true;
        return s;
    }
    s.invisible = std::all_of(members.begin(), members.end(),
                              [](const tessel::ButtonInfo& b) { return b.State == StateHidden; });
    return s;
}

// ---------------------------------------------------------------------------
// A button.

bool AccessibleButton::Current(tessel::ButtonInfo* info) const {
    AccessibleSource* source = SourceOf(Widget.data());
    if (source == nullptr) return false;
    // Kept in a local because found points into it. The caller gets a copy, and info is left
    // untouched when the button is not found.
    const std::vector<tessel::ButtonInfo> buttons = source->AccessibleButtons();
    const tessel::ButtonInfo* found = Find(buttons, Name);
    if (found == nullptr) return false;
    if (info != nullptr) *info = *found;
    return true;
}

bool AccessibleButton::isValid() const { return Current(nullptr); }

QWindow* AccessibleButton::window() const {
    return Widget ? Widget->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleButton::parent() const {
    AccessibleToolbar* toolbar = ToolbarOf(Widget.data());
    tessel::ButtonInfo b;
    // Membership is looked up at each call, so the parent follows a button that changes group.
    // Without a group the tool bar is the parent.
    if (toolbar != nullptr && Current(&b) && InGroup(b))
        if (QAccessibleInterface* grouping = toolbar->GroupNumbered(b.Group)) return grouping;
    return toolbar;
}

QString AccessibleButton::text(QAccessible::Text t) const {
    tessel::ButtonInfo b;
    if (!Current(&b)) return {};
    switch (t) {
    case QAccessible::Name: return SpokenName(b);
    case QAccessible::Description: return Description(b);
    default: return {};
    }
}

QRect AccessibleButton::rect() const {
    tessel::ButtonInfo b;
    if (!Widget || !Current(&b)) return {};
    return QRect(Widget->mapToGlobal(QPoint(b.X, b.Y)), QSize(b.WidthPx, b.HeightPx));
}

QAccessible::Role AccessibleButton::role() const {
    tessel::ButtonInfo b;
    // A role must be given even when the button has gone; isValid() and state() are what tell that
    // it has.
    if (!Current(&b)) return QAccessible::Button;
    switch (b.ButtonKind) {
    case tessel::ButtonInfo::Kind::Toggle: return QAccessible::CheckBox;
    case tessel::ButtonInfo::Kind::Radio: return QAccessible::RadioButton;
    case tessel::ButtonInfo::Kind::Push: break;
    }
    return QAccessible::Button;
}

QAccessible::State AccessibleButton::state() const {
    tessel::ButtonInfo b;
    if (!Current(&b)) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    AccessibleSource* source = SourceOf(Widget.data());
    // The -1 stands for no cut, so without a source nothing is reported as offscreen.
    return StateOf(b, source != nullptr && source->FocusedButton() == Name,
                   source != nullptr ? source->VisibleWidthPx() : -1);
}

void* AccessibleButton::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters because Qt receives a bare void* and treats it as the action interface.
    // That base may lie at another address than the object itself, so returning this directly
    // would be wrong.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList AccessibleButton::actionNames() const {
    // Every kind of button offers the one press action, toggles and radio buttons included.
    return isValid() ? QStringList{pressAction()} : QStringList{};
}

void AccessibleButton::doAction(const QString& actionName) {
    if (actionName != pressAction()) return;
    AccessibleSource* source = SourceOf(Widget.data());
    // The widget may go inside the click (a handler deleting it): the name
    // is copied first.
    const std::string name = Name;
    // The press comes last, and no member may be touched after it: if the widget goes inside the
    // click, this object can go with it.
    if (source != nullptr && Current(nullptr)) source->PressButton(name);
}

// ---------------------------------------------------------------------------
// Events.

void NotifyButtonsChanged(QWidget* widget, const std::vector<tessel::ButtonInfo>& before,
                          const std::vector<tessel::ButtonInfo>& after) {
    // The source should already hold the buttons of after when this is called, because ButtonNamed
    // and the interfaces' own answers read from it and not from the two lists.
    AccessibleToolbar* toolbar = ToolbarOf(widget);
    if (toolbar == nullptr) return;
    if (Shape(before) != Shape(after)) {
        // Another form, buttons moved in reading order, or groups changed:
        // the children are new.
        toolbar->Prune(after);
        // Sent after pruning, so that whoever reads the children in response no longer meets
        // interfaces of buttons that are gone.
        QAccessibleEvent reorder(toolbar, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    AccessibleSource* source = SourceOf(widget);
    const std::string focused = source != nullptr ? source->FocusedButton() : std::string();
    const int visible = source != nullptr ? source->VisibleWidthPx() : -1;
    for (const tessel::ButtonInfo& now : after) {
        const tessel::ButtonInfo* was = Find(before, now.Name);
        // A button that is new gets no events of its own: its name alone makes the shapes differ,
        // so the reorder above has announced it.
        if (was == nullptr || *was == now) continue;
        QAccessibleInterface* child = toolbar->ButtonNamed(now.Name);
        if (child == nullptr) continue;
        const bool isFocused = focused == now.Name;
        // Both states are built with the same focus and visible width, so only the button's own
        // data can make them differ. Focus is announced by NotifyFocus instead.
        const QAccessible::State a = StateOf(*was, isFocused, visible), b = StateOf(now, isFocused, visible);
        // Qt expects the flags that changed here, not their new values: a button going from
        // disabled to enabled sets changed.disabled to true, and the listener reads the new value
        // from state().
        QAccessible::State changed;
        changed.disabled = a.disabled != b.disabled;
        changed.invisible = a.invisible != b.invisible;
        changed.focusable = a.focusable != b.focusable;
        changed.checkable = a.checkable != b.checkable;
        changed.checked = a.checked != b.checked;
        if (changed.disabled || changed.invisible || changed.focusable || changed.checkable || changed.checked) {
            QAccessibleStateChangeEvent event(child, changed);
            QAccessible::updateAccessibility(&event);
        }
        if (SpokenName(*was) != SpokenName(now)) {
            QAccessibleEvent event(child, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        // Checked apart from the name, since one edit can change both: with tooltip "Save",
        // changing the label from "Save" to "Store" changes the name and also turns an empty
        // description into "Save".
        if (Description(*was) != Description(now)) {
            QAccessibleEvent event(child, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
        // Compared in widget coordinates, so this reports a button moving or resizing within the
        // widget, not the widget moving on the screen.
        if (RectOf(*was) != RectOf(now)) {
            QAccessibleEvent event(child, QAccessible::LocationChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void NotifyFocus(QWidget* widget, const std::string& button) {
    AccessibleToolbar* toolbar = ToolbarOf(widget);
    // An empty name means no button has the focus, and then nothing is announced.
    if (toolbar == nullptr || button.empty()) return;
    if (QAccessibleInterface* child = toolbar->ButtonNamed(button)) {
        QAccessibleEvent event(child, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Announces new children without comparing button lists. Shape() knows nothing of the overflow
// widget, although it counts as a child, so its coming or going does not show up in
// NotifyButtonsChanged. Nothing is pruned here.
void NotifyChildrenChanged(QWidget* widget) {
    if (AccessibleToolbar* toolbar = ToolbarOf(widget)) {
        QAccessibleEvent reorder(toolbar, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

}  // namespace tessel::qtwidget
