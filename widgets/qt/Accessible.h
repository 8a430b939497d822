// What assistive technology sees of a TesselWidget: the widget is a tool bar
// whose children are the open form's buttons (Control::Buttons), each with
// its role, name, description, states and screen rectangle, and a press
// action that clicks it through the control's PressButton. Qt's bridge
// (AT-SPI on Linux) carries it to screen readers.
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

class AccessibleButton;

// The widget's interface: a tool bar with one child per button of the open
// form. The children live in QAccessible's cache (ids registered here) and
// go when their button goes, or with the widget.
class AccessibleToolbar final : public QAccessibleWidget {
public:
    explicit AccessibleToolbar(QWidget* widget);
    ~AccessibleToolbar() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The child for a button's name, made on first use; null when the open
    // form has no such button.
    QAccessibleInterface* ChildNamed(const std::string& name) const;
    // Drops the children whose buttons are gone.
    void Prune(const std::vector<tessel::ButtonInfo>& buttons);

private:
    struct Entry {
        std::string Name;
        QAccessible::Id Id;
    };
    mutable std::vector<Entry> Children;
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
