// The accessible tree of a TesselWidget and the events that keep Qt's
// accessibility (and through it the screen readers) up to date.
#include "Accessible.h"

#include <QWindow>

#include <algorithm>

namespace tessel::qtwidget {

namespace {

// These are values of ButtonInfo::State, the same numbers the GTK widget tests; any other value
// counts here as enabled and visible.
constexpr int StateDisabled = 1;
constexpr int StateHidden = 3;

// Qt offers a factory the class names up an object's inheritance chain, so a subclass of
// TesselWidget gets this interface too. Null declines the object and leaves it to Qt's other
// factories. The widget type check must come before the static_cast.
QAccessibleInterface* ToolbarFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tessel::TesselWidget") && object != nullptr && object->isWidgetType() &&
        SourceOf(object) != nullptr)
        return new AccessibleToolbar(static_cast<QWidget*>(object));
    return nullptr;
}

// What a screen reader says for the button: its label, else its tooltip,
// else its name.
QString SpokenName(const tessel::ButtonInfo& b) {
    const std::string& text = !b.Label.empty() ? b.Label : !b.ToolTip.empty() ? b.ToolTip : b.Name;
    return QString::fromStdString(text);
}

// Depends on its arguments alone, so NotifyButtonsChanged can also work out the state of an
// earlier snapshot. A push button is not reported as checked, even with On set.
QAccessible::State StateOf(const tessel::ButtonInfo& b, bool focused) {
    QAccessible::State s;
    const bool checkable = b.ButtonKind != tessel::ButtonInfo::Kind::Push;
    s.disabled = b.State == StateDisabled;
    s.invisible = b.State == StateHidden;
    s.focusable = b.Reacts;
    s.focused = focused;
    s.checkable = checkable;
    s.checked = checkable && b.On;
    return s;
}

// The result points into the caller's vector and is good only while that vector lives unchanged.
// Names serve as keys; with duplicates the first wins.
const tessel::ButtonInfo* Find(const std::vector<tessel::ButtonInfo>& buttons, const std::string& name) {
    for (const tessel::ButtonInfo& b : buttons)
        if (b.Name == name) return &b;
    return nullptr;
}

// Qt makes the interface on the first query and keeps it. The dynamic_cast gives null when there
// is none or it is of another type.
AccessibleToolbar* ToolbarOf(QWidget* widget) {
    return dynamic_cast<AccessibleToolbar*>(QAccessible::queryAccessibleInterface(widget));
}

}  // namespace

// Qt drops its factories with each QApplication, and adds one only once.
void InstallAccessibleFactory() { QAccessible::installFactory(ToolbarFactory); }

// ---------------------------------------------------------------------------
// The tool bar.

AccessibleToolbar::AccessibleToolbar(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ToolBar) {}

AccessibleToolbar::~AccessibleToolbar() {
    // Qt's registry owns the child interfaces, so they are deleted through their ids and not with
    // delete.
    for (const Entry& entry : Children) QAccessible::deleteAccessibleInterface(entry.Id);
}

// Hidden buttons count as well, since child() indexes the same full list; StateOf marks them
// invisible.
int AccessibleToolbar::childCount() const {
    AccessibleSource* source = SourceOf(widget());
    return source != nullptr ? int(source->AccessibleButtons().size()) : 0;
}

// Children are made on first request and then reused, so a client sees one object and one id per
// button name. A name the source does not list gets null and no entry.
QAccessibleInterface* AccessibleToolbar::ChildNamed(const std::string& name) const {
    for (const Entry& entry : Children)
        if (entry.Name == name) return QAccessible::accessibleInterface(entry.Id);
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || Find(source->AccessibleButtons(), name) == nullptr) return nullptr;
    auto* button = new AccessibleButton(widget(), name);
    Children.push_back(Entry{name, QAccessible::registerAccessibleInterface(button)});
    return button;
}

// Entries whose name survives keep their interface and id. Going from buttons A, B to B, C deletes
// A's, keeps B's, and leaves C's to be made by ChildNamed on request.
void AccessibleToolbar::Prune(const std::vector<tessel::ButtonInfo>& buttons) {
    std::erase_if(Children, [&](const Entry& entry) {
        if (Find(buttons, entry.Name) != nullptr) return false;
        QAccessible::deleteAccessibleInterface(entry.Id);
        return true;
    });
}

QAccessibleInterface* AccessibleToolbar::child(int index) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return nullptr;
    // The list is held in a local because ChildNamed takes the name by reference and may ask the
    // source for its list again.
    const std::vector<tessel::ButtonInfo> buttons = source->AccessibleButtons();
    if (index < 0 || index >= int(buttons.size())) return nullptr;
    return ChildNamed(buttons[std::size_t(index)].Name);
}

// Searches the same list that child() indexes, so the two agree on positions; a button no longer
// listed gives -1.
int AccessibleToolbar::indexOfChild(const QAccessibleInterface* child) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr || child == nullptr || child->parent() != this) return -1;
    const std::string& name = static_cast<const AccessibleButton*>(child)->ButtonName();
    const std::vector<tessel::ButtonInfo> buttons = source->AccessibleButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Name == name) return int(i);
    return -1;
}

QAccessibleInterface* AccessibleToolbar::childAt(int x, int y) const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return nullptr;
    // Qt asks in screen coordinates, while the buttons' rectangles are relative to the widget.
    // With the widget at (100, 50), the point (115, 60) becomes (15, 10), which hits a 24 by 22
    // button at (10, 4).
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    for (const tessel::ButtonInfo& b : source->AccessibleButtons())
        if (b.State != StateHidden && QRect(b.X, b.Y, b.WidthPx, b.HeightPx).contains(at)) return ChildNamed(b.Name);
    return nullptr;
}

QAccessibleInterface* AccessibleToolbar::focusChild() const {
    AccessibleSource* source = SourceOf(widget());
    if (source == nullptr) return nullptr;
    const std::string focused = source->FocusedButton();
    return focused.empty() ? nullptr : ChildNamed(focused);
}

// ---------------------------------------------------------------------------
// A button.

bool AccessibleButton::Current(tessel::ButtonInfo* info) const {
    // Nothing about the button is cached but its name: each query looks it up afresh, so the
    // answers follow the control and turn invalid once the button is gone. The output is written
    // only on success, and null asks just whether the button exists.
    AccessibleSource* source = SourceOf(Widget.data());
    if (source == nullptr) return false;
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
    return Widget ? QAccessible::queryAccessibleInterface(Widget.data()) : nullptr;
}

QString AccessibleButton::text(QAccessible::Text t) const {
    tessel::ButtonInfo b;
    if (!Current(&b)) return {};
    switch (t) {
    case QAccessible::Name: return SpokenName(b);
    // With an empty label the tooltip is also the spoken name, so both texts are then the same.
    case QAccessible::Description: return QString::fromStdString(b.ToolTip);
    default: return {};
    }
}

// The reverse of childAt's mapping: a button at (10, 4) in a widget at (100, 50) is reported at
// (110, 54).
QRect AccessibleButton::rect() const {
    tessel::ButtonInfo b;
    if (!Widget || !Current(&b)) return {};
    return QRect(Widget->mapToGlobal(QPoint(b.X, b.Y)), QSize(b.WidthPx, b.HeightPx));
}

QAccessible::Role AccessibleButton::role() const {
    tessel::ButtonInfo b;
    // A vanished button still needs some role; state() is what tells the client that it is
    // invalid.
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
    return StateOf(b, source != nullptr && source->FocusedButton() == Name);
}

void* AccessibleButton::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters: the caller turns the void pointer back into a QAccessibleActionInterface,
    // so it must point at that base and not at the start of the object.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList AccessibleButton::actionNames() const {
    return isValid() ? QStringList{pressAction()} : QStringList{};
}

void AccessibleButton::doAction(const QString& actionName) {
    if (actionName != pressAction()) return;
    AccessibleSource* source = SourceOf(Widget.data());
    // The widget may go inside the click (a handler deleting it): the name
    // is copied first.
    const std::string name = Name;
    // The press comes last, as nothing of this object may be used after it.
    if (source != nullptr && Current(nullptr)) source->PressButton(name);
}

// ---------------------------------------------------------------------------
// Events.

void NotifyButtonsChanged(QWidget* widget, const std::vector<tessel::ButtonInfo>& before,
                          const std::vector<tessel::ButtonInfo>& after) {
    AccessibleToolbar* toolbar = ToolbarOf(widget);
    if (toolbar == nullptr) return;
    // Only the names and their order decide whether the children are new: A, B to B, A counts, a
    // button merely switched on does not.
    auto names = [](const std::vector<tessel::ButtonInfo>& buttons) {
        std::vector<std::string> list;
        for (const tessel::ButtonInfo& b : buttons) list.push_back(b.Name);
        return list;
    };
    if (names(before) != names(after)) {
        // Another form (or buttons moved in reading order): the children are new.
        toolbar->Prune(after);
        // Sent after pruning, so that a client which asks for the children in response does not
        // meet the removed ones.
        QAccessibleEvent reorder(toolbar, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    AccessibleSource* source = SourceOf(widget);
    const std::string focused = source != nullptr ? source->FocusedButton() : std::string();
    for (const tessel::ButtonInfo& now : after) {
        const tessel::ButtonInfo* was = Find(before, now.Name);
        // A button without an earlier snapshot needs no change events; the reorder event has
        // already announced it.
        if (was == nullptr || *was == now) continue;
        QAccessibleInterface* child = toolbar->ChildNamed(now.Name);
        if (child == nullptr) continue;
        const bool isFocused = focused == now.Name;
        // Both states get the same focus flag, so focus cannot show up as a difference here;
        // NotifyFocus reports it.
        const QAccessible::State a = StateOf(*was, isFocused), b = StateOf(now, isFocused);
        // A set bit means that the flag differs, not that it is now on. A toggle going from on to
        // off gives changed.checked = true, and the client reads the new value from state().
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
        // Compares what is spoken, not the fields. With an empty label a new tooltip raises both
        // this event and the description's; with a label it raises only the latter.
        if (SpokenName(*was) != SpokenName(now)) {
            QAccessibleEvent event(child, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (was->ToolTip != now.ToolTip) {
            QAccessibleEvent event(child, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (was->X != now.X || was->Y != now.Y || was->WidthPx != now.WidthPx || was->HeightPx != now.HeightPx) {
            QAccessibleEvent event(child, QAccessible::LocationChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void NotifyFocus(QWidget* widget, const std::string& button) {
    AccessibleToolbar* toolbar = ToolbarOf(widget);
    // An empty name means that no button has the focus, and no event is sent for that.
    if (toolbar == nullptr || button.empty()) return;
    if (QAccessibleInterface* child = toolbar->ChildNamed(button)) {
        QAccessibleEvent event(child, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace tessel::qtwidget
