// What assistive technology sees of a TesselWidget: the widget is a tool bar
// named "Toolbar" (until the program names it) whose children are the open
// form's buttons (Control::Buttons), each radio group's members gathered in
// a grouping of their own, and the overflow button while it shows. Each
// button has its role, name, description, states and screen rectangle, and
// a press action that clicks it through the control's PressButton. Qt's
// bridge (AT-SPI on Linux) carries it to screen readers.
//
// Qt 6.4 and 5.15 carry only the label and controller relations to AT-SPI,
// so a radio group is told as an object of its own (role Grouping) whose
// children are its members: screen readers count "1 of 3" within it.
#pragma once

#include <tessel/tessel.hpp>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace tessel::qtwidget {

// The widget's side: what the accessible tree reads and does.
class AccessibleSource {
public:
    // The open form's buttons in reading order; empty once the control is gone.
    virtual std::vector<tessel::ButtonInfo> AccessibleButtons() = 0;
    // The button with the keyboard focus while the widget has Qt's focus; "" for none.
    virtual std::string FocusedButton() = 0;
    // Clicks the button as the pointer would (PressButton), delivering what follows.
    virtual void PressButton(const std::string& name) = 0;
    // The overflow button while it shows, else null.
    virtual QWidget* OverflowWidget() = 0;
    // How much of the toolbar shows from its left edge, -1 for all of it:
    // buttons reaching beyond it are offscreen.
    virtual int VisibleWidthPx() = 0;

protected:
    ~AccessibleSource() = default;
};

// The source behind a TesselWidget, or null for another object.
AccessibleSource* SourceOf(QObject* object);

// Makes QAccessible build the tree for TesselWidgets (each widget asks: Qt
// forgets its factories with each QApplication).
void InstallAccessibleFactory();

// Tells Qt's accessibility of a change: the view went from `before` to
// `after` (reorder, state, name, description, location events).
void NotifyButtonsChanged(QWidget* widget, const std::vector<tessel::ButtonInfo>& before,
                          const std::vector<tessel::ButtonInfo>& after);
// The keyboard focus moved to `button` (a Focus event for its child).
void NotifyFocus(QWidget* widget, const std::string& button);
// The overflow button showed or hid (the tool bar's children changed).
void NotifyChildrenChanged(QWidget* widget);

// The widget's interface: a tool bar whose children are, in reading order,
// the buttons outside radio groups, one grouping for each radio group (where
// its first member is), and the overflow button while it shows. The
// buttons' and groupings' interfaces live in QAccessible's cache (ids
// registered here) and go when their button or group goes, or with the
// widget.
class AccessibleToolbar final : public QAccessibleWidget {
public:
    explicit AccessibleToolbar(QWidget* widget);
    ~AccessibleToolbar() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The interface of a button, by name, or of a radio group, by number,
    // made on first use; null when the open form has no such button or group.
    QAccessibleInterface* ButtonNamed(const std::string& name) const;
    QAccessibleInterface* GroupNumbered(int group) const;
    // Drops the interfaces whose buttons or groups are gone.
    void Prune(const std::vector<tessel::ButtonInfo>& buttons);

private:
    // One child of the tool bar: a button (Group 0) or a radio group.
    struct Item {
        std::string Name;
        int Group = 0;
    };
    std::vector<Item> Items() const;
    QAccessibleInterface* InterfaceOf(const Item& item) const;

    struct Entry {
        std::string Name;
        int Group = 0;
        QAccessible::Id Id;
    };
    mutable std::vector<Entry> Cached;
};

// A radio group: its members, in reading order, are its children.
class AccessibleGroup final : public QAccessibleInterface {
public:
    AccessibleGroup(QWidget* widget, int group) : Widget(widget), Group(group) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override;

    int Number() const { return Group; }

private:
    std::vector<tessel::ButtonInfo> Members() const;

    QPointer<QWidget> Widget;
    int Group;
};

// One button. It reads its button afresh at every question, by name.
class AccessibleButton final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleButton(QWidget* widget, std::string name) : Widget(widget), Name(std::move(name)) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const std::string& ButtonName() const { return Name; }

private:
    // The button as the open form has it now; false when it is gone.
    bool Current(tessel::ButtonInfo* info) const;

    QPointer<QWidget> Widget;
    std::string Name;
};

}  // namespace tessel::qtwidget
