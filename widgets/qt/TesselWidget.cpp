// The widget: a control of the shared surface host, its pixels copied to
// the screen from the damaged rectangles, Qt's pointer input forwarded, the
// tooltip as a window of its own, the overflow button (Overflow.cpp) when
// the widget is narrower than its toolbar, the keyboard on Qt's focus chain
// and the accessible tree (Accessible.cpp) fed from the control's accessible
// view.
//
// Sections: the widget's state (Private) · construction and end · pixels ·
// the overflow · the tooltip · input · the keyboard · accessibility.
#include <tessel/qt/TesselWidget.h>

#include "Accessible.h"
#include "DamageCopy.h"
#include "HostDriver.h"
#include "Overflow.h"
#include "TooltipWindow.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessel {

using qtwidget::HostDriver;
using qtwidget::PostOnce;

// ---------------------------------------------------------------------------
// The widget's state.

struct TesselWidget::Private final : qtwidget::HostClient, qtwidget::AccessibleSource {
    explicit Private(TesselWidget* self) : Self(self) {}
    ~Private();
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;

    void Bind();
    void Unbind();
    void HostEnding() override;
    void PaletteChanged() override;
    void TellPaletteChanged();

    // Runs one call into the surface for Qt's input: the widget's message
    // boxes open over it, an exception of a handler becomes a warning, and
    // what the call painted is copied at once, unless the widget was
    // destroyed inside it. Returns false when it was.
    template <class Call>
    bool Deliver(Call&& call);

    void PostPull();
    void Pull();
    void PostPopup();
    void PullPopup();
    void CheckScale();
    void PlaceOnScreen();
    void Leave();
    // Whether a point of the widget shows the toolbar (not the overflow
    // button or what lies beyond it).
    bool InView(QPoint at) const;

    // The overflow: the visible width for the widget's width, the button's
    // place and what the surface is told.
    void Layout();
    int OverflowWidthPx() const;
    void PressCut(const std::string& name);

    // Sends a key to the surface; whether it was used (true as well when the
    // widget went inside it: nothing more is to be done with the key).
    bool SendKey(const char* name);
    bool RingShown();
    void ButtonsChanged();
    void NoteFocus();
    void PostNoteFocus();
    void ReturnToLastUsed();
    void FitFocusPolicy();

    std::vector<tessel::ButtonInfo> AccessibleButtons() override;
    std::string FocusedButton() override;
    void PressButton(const std::string& name) override;
    QWidget* OverflowWidget() override;
    int VisibleWidthPx() override { return Visible; }

    TesselWidget* Self;
    HostDriver* Driver = nullptr;
    tessel::Control Ctl;
    tessel::Surface Surf;
    QImage Shown;              // the frame buffer as last read, device pixels
    QSize LogicalSize{0, 0};   // the control's extent as last read
    int Scale = 1;
    bool DamagePending = false;
    bool PullPosted = false;
    bool PopupPosted = false;
    // What Place was last told: the surface's corner and the screen's size.
    QRect PlacedOnScreen{-1, -1, -1, -1};
    QPoint ScreenOrigin{0, 0};  // the screen's corner in Qt's global coordinates
    QPointer<qtwidget::TooltipWindow> Tip;
    std::vector<tessel::ButtonInfo> Buttons;  // the accessible view as last told
    std::string FocusTold;                     // the focused button as last told to accessibility
    std::string LastUsed;                      // the button the keyboard focus was last on
    bool HandingOn = false;                    // passing Qt's focus on from focusInEvent
    // Inside focusInEvent the button's focus is told afterwards, once Qt has
    // told of the widget's: a screen reader hears the tool bar, then the button.
    bool FocusNoteDeferred = false;
    bool FocusNotePosted = false;
    bool Away = true;  // the pointer was last seen off the shown toolbar
    // A new palette waits to be told until the tooltip is down (the control
    // checks the pointer every 0.2 s).
    bool PaletteWaitsForTip = false;
    static constexpr int TipGoneWithinMs = 500;

    bool OverflowOn = true;
    // Made the first time a button is cut: a toolbar that always fits never
    // pays for the button and its menu.
    qtwidget::OverflowButton* More = nullptr;
    bool Built = false;  // the constructor has ended: Layout may place things
    int Visible = -1;      // how much of the toolbar shows; -1 all of it
    int VisibleTold = -1;  // what the surface was last told of it
};

template <class Call>
bool TesselWidget::Private::Deliver(Call&& call) {
    // After the application's end the control is gone: input goes nowhere.
    if (Driver == nullptr || !Ctl.Alive()) return true;
    QPointer<TesselWidget> guard(Self);
    {
        HostDriver::InputScope scope(Self);
        try {
            call();
        } catch (const std::exception& e) {
            qWarning("TesselWidget: %s", e.what());
        }
    }
    if (!guard) return false;
    if (DamagePending) Pull();
    return bool(guard);
}

// ---------------------------------------------------------------------------
// Construction and end.

namespace {

// Checked before QWidget's own constructor, which ends the process without a
// QApplication.
QWidget* RequireApplication(QWidget* parent) {
    (void)HostDriver::Get();
    return parent;
}

}  // namespace

TesselWidget::TesselWidget(const tessel::ControlOptions& options, QWidget* parent)
    : QWidget(RequireApplication(parent)), d(std::make_unique<Private>(this)) {
    d->Driver = &HostDriver::Get();
    tessel::ControlOptions own = options;
    own.X = 0;
    own.Y = 0;
    d->Ctl = d->Driver->TheHost().CreateControl(own);
    d->Driver->Attach(d.get());
    d->Surf = d->Ctl.Surface();
    d->Bind();
    d->CheckScale();
    d->Pull();
    qtwidget::InstallAccessibleFactory();
    d->Buttons = d->Ctl.Buttons();

    setMouseTracking(true);
    // The control answers the right button itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    d->FitFocusPolicy();
    resize(d->LogicalSize);
    d->Built = true;
    d->Layout();
}

TesselWidget::~TesselWidget() = default;

TesselWidget::Private::~Private() {
    if (Driver == nullptr) return;
    Driver->Detach(this);
    Unbind();
    if (Ctl.Alive()) {
        try {
            Driver->TheHost().Destroy(Ctl);
        } catch (const std::exception& e) {
            qWarning("TesselWidget: %s", e.what());
        }
    }
}

void TesselWidget::Private::Bind() {
    Surf.OnDamage([this] {
        DamagePending = true;
        PostPull();
    });
    Surf.OnPopup([this](const tessel::PopupState&) { PostPopup(); });
    Ctl.OnButtonsChanged([this] { ButtonsChanged(); });
}

void TesselWidget::Private::Unbind() {
    if (!Surf.Alive()) return;
    try {
        Surf.OnDamage({});
        Surf.OnPopup({});
        Ctl.OnButtonsChanged({});
    } catch (const std::exception&) {
        // The control is already gone: nothing is bound any more.
    }
}

// The application ends before the widget: the host and the control go with
// it; the widget keeps showing its last pixels.
void TesselWidget::Private::HostEnding() {
    Unbind();
    if (Tip) Tip->hide();
    Driver = nullptr;
}

// The program is about to define its toolbar again. The control first hears
// the pointer leave the old toolbar (a reset keeps what the pointer last
// entered), and the program is told once that leave has taken a tooltip that
// shows down (or, should it stay, after a while), so that the new toolbar's
// buttons are entered afresh.
void TesselWidget::Private::PaletteChanged() {
    if (!Tip || !Tip->isVisible()) return TellPaletteChanged();
    if (PaletteWaitsForTip) return;
    PaletteWaitsForTip = true;
    QPointer<TesselWidget> guard(Self);
    Leave();
    if (!guard) return;
    QTimer::singleShot(TipGoneWithinMs, Self, [this] {
        if (PaletteWaitsForTip) TellPaletteChanged();
    });
}

void TesselWidget::Private::TellPaletteChanged() {
    PaletteWaitsForTip = false;
    // Beside the control the widget shows the window's colour.
    Self->update();
    emit Self->paletteChanged();
}

tessel::Control TesselWidget::control() const { return d->Ctl; }

QSize TesselWidget::sizeHint() const { return d->LogicalSize; }

QSize TesselWidget::minimumSizeHint() const {
    if (!d->OverflowOn) return d->LogicalSize;
    return QSize(std::min(d->OverflowWidthPx(), d->LogicalSize.width()), d->LogicalSize.height());
}

void TesselWidget::setOverflow(bool on) {
    if (on == d->OverflowOn) return;
    d->OverflowOn = on;
    setSizePolicy(on ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    d->Layout();
}

bool TesselWidget::overflow() const { return d->OverflowOn; }

tessel::Host& TesselWidget::host() { return HostDriver::Get().TheHost(); }

// ---------------------------------------------------------------------------
// Pixels.

// The surface calls OnDamage from inside its own calls, where it may not be
// called again: the read happens on Qt's loop (or right after the widget's
// own call returns, see Deliver).
void TesselWidget::Private::PostPull() {
    PostOnce(Self, PullPosted, [this] {
        if (DamagePending) Deliver([] {});
    });
}

void TesselWidget::Private::Pull() {
    DamagePending = false;
    if (Driver == nullptr || !Surf.Alive()) return;
    QPointer<TesselWidget> guard(Self);
    tessel::FrameBuffer pixels;
    QSize logical;
    try {
        pixels = Surf.Read();
        logical = QSize(Surf.WidthPx(), Surf.HeightPx());
    } catch (const std::exception& e) {
        if (guard) qWarning("TesselWidget: %s", e.what());
        return;
    }
    if (!guard) return;
    // Only the damaged rectangles are copied, and only they are repainted.
    for (const QRect& r : qtwidget::CopyDamage(pixels, Scale, Shown)) Self->update(r);
    if (logical != LogicalSize) {
        LogicalSize = logical;
        Self->updateGeometry();
        // Without a layout to follow the size hint, the widget follows it itself.
        if (Self->isWindow() || Self->parentWidget() == nullptr || Self->parentWidget()->layout() == nullptr)
            Self->resize(LogicalSize);
        Layout();
    }
}

// The surface renders at the window's device pixel ratio, rounded up, so
// that dense screens get whole pixels to show.
void TesselWidget::Private::CheckScale() {
    const int scale = std::clamp(int(std::ceil(Self->devicePixelRatioF() - 1e-6)), 1, 4);
    if (scale == Scale || Driver == nullptr) return;
    try {
        Surf.SetScale(scale);
        Scale = scale;
        DamagePending = true;
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
    }
}

void TesselWidget::paintEvent(QPaintEvent* event) {
    d->CheckScale();
    if (d->DamagePending && !d->Deliver([] {})) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // With the overflow, the toolbar shows up to its visible width (the
    // overflow button paints itself after it).
    const QRect control(0, 0, d->Visible >= 0 ? d->Visible : d->LogicalSize.width(), d->LogicalSize.height());
    for (const QRect& r : event->region()) {
        qtwidget::DrawCopy(painter, d->Shown, r & control);
        // A widget larger than its control shows the window's background
        // beside it.
        for (const QRect& outside : QRegion(r).subtracted(control)) painter.fillRect(outside, palette().window());
    }
}

// ---------------------------------------------------------------------------
// The overflow.

int TesselWidget::Private::OverflowWidthPx() const {
    return More != nullptr ? More->sizeHint().width() : qtwidget::OverflowButton::ExtentFor(Self);
}

void TesselWidget::Private::Layout() {
    if (!Built) return;
    const int widthPx = Self->width();
    const int before = Visible;
    Visible = OverflowOn ? qtwidget::VisibleWidth(Buttons, LogicalSize.width(), widthPx, OverflowWidthPx()) : -1;
    const bool wasShown = More != nullptr && More->isVisibleTo(Self);
    if (Visible >= 0) {
        if (More == nullptr) {
            More = new qtwidget::OverflowButton(
                Self, [this] { return qtwidget::CutButtons(Buttons, Visible); },
                [this](const std::string& name) { PressCut(name); });
            // Right after the toolbar in the focus chain, as if made with it.
            QWidget::setTabOrder(Self, More);
        }
        More->setGeometry(Visible, 0, OverflowWidthPx(), std::max(LogicalSize.height(), 1));
        More->show();
    } else if (More != nullptr) {
        More->hide();
    }
    if (Visible != before) Self->update();
    if (wasShown != (More != nullptr && More->isVisibleTo(Self))) qtwidget::NotifyChildrenChanged(Self);
    // The keys skip what is out of sight: what the overflow cuts, or, with
    // it off, what the widget clips.
    const int told = Visible >= 0 ? Visible : widthPx < LogicalSize.width() ? widthPx : -1;
    if (told == VisibleTold) return;
    if (!Deliver([&] { Surf.SetVisibleSize(told, -1); })) return;
    VisibleTold = told;
    NoteFocus();
}

// Chosen from the overflow menu: pressed as Space presses it, unless it
// stopped reacting or came back into view since the menu opened.
void TesselWidget::Private::PressCut(const std::string& name) {
    if (Driver == nullptr || !Ctl.Alive()) return;
    for (const tessel::ButtonInfo& b : qtwidget::CutButtons(Ctl.Buttons(), Visible))
        if (b.Name == name && b.Reacts) return PressButton(name);
}

void TesselWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    d->Layout();
}

// ---------------------------------------------------------------------------
// The tooltip.

void TesselWidget::Private::PostPopup() {
    PostOnce(Self, PopupPosted, [this] { PullPopup(); });
}

void TesselWidget::Private::PullPopup() {
    if (Driver == nullptr || !Surf.Alive()) return;
    tessel::PopupState state;
    tessel::FrameBuffer pixels;
    try {
        state = Surf.Popup();
        if (state.Visible) pixels = Surf.ReadPopup();
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
        return;
    }
    if (!state.Visible || state.WidthPx <= 0 || state.HeightPx <= 0) {
        if (Tip) Tip->hide();
        if (PaletteWaitsForTip) TellPaletteChanged();
        return;
    }
    if (!Tip) Tip = new qtwidget::TooltipWindow(Self);
    Tip->TakePixels(pixels, Scale);
    // The control placed it against the screen it was told of, whose corner
    // is (0, 0) to it.
    Tip->setGeometry(ScreenOrigin.x() + state.X, ScreenOrigin.y() + state.Y, state.WidthPx, state.HeightPx);
    if (!Tip->isVisible()) Tip->show();
}

// ---------------------------------------------------------------------------
// Input.

// Tells the surface where it is before input reaches it: the tooltip that the
// input may arm is placed from it.
void TesselWidget::Private::PlaceOnScreen() {
    QScreen* screen = Self->screen();
    if (screen == nullptr) return;
    const QRect geometry = screen->geometry();
    const QPoint corner = Self->mapToGlobal(QPoint(0, 0)) - geometry.topLeft();
    const QRect placed(corner, geometry.size());
    ScreenOrigin = geometry.topLeft();
    if (placed == PlacedOnScreen) return;
    Surf.Place(corner.x(), corner.y(), geometry.width(), geometry.height());
    PlacedOnScreen = placed;
}

namespace {

std::optional<tessel::MouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return tessel::MouseButton::Left;
    case Qt::RightButton: return tessel::MouseButton::Right;
    case Qt::MiddleButton: return tessel::MouseButton::Middle;
    default: return std::nullopt;
    }
}

constexpr Qt::MouseButtons TrackedButtons = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;

// Where a mouse event is, in the widget's coordinates.
QPoint PositionOf(const QMouseEvent& event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event.position().toPoint();
#else
    return event.pos();
#endif
}

}  // namespace

bool TesselWidget::Private::InView(QPoint at) const { return Visible < 0 || at.x() < Visible; }

void TesselWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = PositionOf(*event);
    const Qt::KeyboardModifiers keys = event->modifiers();
    // Beyond the shown part no button is under the pointer (a press holds
    // it for the control, though, wherever it goes).
    if (!d->InView(at) && (event->buttons() & TrackedButtons) == 0) {
        if (!d->Away) d->Leave();
        return;
    }
    d->Away = false;
    d->Deliver([&] {
        d->PlaceOnScreen();
        d->Surf.SetModifiers(keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
        d->Surf.PointerMove(at.x(), at.y());
    });
}

void TesselWidget::mousePressEvent(QMouseEvent* event) {
    const std::optional<tessel::MouseButton> button = ButtonOf(event->button());
    if (!button) return QWidget::mousePressEvent(event);
    const QPoint at = PositionOf(*event);
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (!d->InView(at)) return event->accept();
    d->Deliver([&] {
        d->PlaceOnScreen();
        d->Surf.SetModifiers(keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
        d->Surf.PointerDown(at.x(), at.y(), *button);
    });
}

void TesselWidget::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<tessel::MouseButton> button = ButtonOf(event->button());
    if (!button) return QWidget::mouseReleaseEvent(event);
    const QPoint at = PositionOf(*event);
    const Qt::KeyboardModifiers keys = event->modifiers();
    const bool lastButton = (event->buttons() & TrackedButtons) == 0;
    // Over the overflow button or beyond, the button that was pressed is out
    // of sight: the release is not on it.
    const QPoint to = d->InView(at) ? at : QPoint(-1, -1);
    if (!d->Deliver([&] {
            d->PlaceOnScreen();
            d->Surf.SetModifiers(keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
            d->Surf.PointerUp(to.x(), to.y(), *button);
        }))
        return;
    // A press held the pointer; released outside, it has left.
    if (lastButton && (!rect().contains(at) || !d->InView(at))) d->Leave();
}

void TesselWidget::Private::Leave() {
    Away = true;
    Deliver([this] { Surf.PointerLeave(); });
}

void TesselWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // While a button is held the pointer belongs to the control still; the
    // release tells when it has left.
    if ((QApplication::mouseButtons() & TrackedButtons) != 0) return;
    d->Leave();
}

void TesselWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (d->Tip) d->Tip->hide();
    d->Leave();
}

}  // namespace tessel

namespace tessel {

// ---------------------------------------------------------------------------
// The keyboard.

namespace {

// The name of a Qt key for the surface, or null for a key the toolbar leaves
// to its parent (one with Ctrl, Alt or Meta among them).
const char* KeyNameOf(const QKeyEvent& event) {
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return nullptr;
    switch (event.key()) {
    case Qt::Key_Left: return "Left";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Down: return "Down";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    case Qt::Key_Space: return "Space";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "Enter";
    case Qt::Key_Escape: return "Escape";
    default: return nullptr;
    }
}

bool Passing(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

bool TesselWidget::Private::SendKey(const char* name) {
    bool used = false;
    if (!Deliver([&] {
            PlaceOnScreen();
            used = Surf.Key(name);
        }))
        return true;
    NoteFocus();
    return used;
}

bool TesselWidget::Private::RingShown() {
    if (Driver == nullptr || !Ctl.Alive()) return false;
    const std::optional<tessel::Host::KeyboardFocus> focus = Driver->TheHost().Focus();
    return focus && focus->FocusControl == Ctl && focus->RingVisible;
}

// The widget is a stop of the Tab chain only while there is a button to
// focus (unless the program gave it a policy of its own).
void TesselWidget::Private::FitFocusPolicy() {
    const Qt::FocusPolicy policy = Self->focusPolicy();
    if (policy != Qt::NoFocus && policy != Qt::TabFocus) return;
    const bool any = std::any_of(Buttons.begin(), Buttons.end(), [](const tessel::ButtonInfo& b) { return b.Reacts; });
    Self->setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
}

void TesselWidget::keyPressEvent(QKeyEvent* event) {
    const char* name = KeyNameOf(*event);
    if (name == nullptr) return QWidget::keyPressEvent(event);
    const bool clicks = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A held key clicks once.
    if (clicks && event->isAutoRepeat()) return event->accept();
    // Escape with the ring already hidden is the parent's (a dialog closes).
    if (event->key() == Qt::Key_Escape && !d->RingShown()) return QWidget::keyPressEvent(event);
    QPointer<TesselWidget> guard(this);
    // Focused without a button (the program gave the widget Qt's focus, or
    // a click did): the first key enters at the entry button.
    const bool entering = d->FocusedButton().empty();
    const bool used = d->SendKey(entering ? "Tab" : name);
    if (!guard) return;
    if (used) return event->accept();
    QWidget::keyPressEvent(event);
}

bool TesselWidget::focusNextPrevChild(bool next) {
    if (hasFocus() && !d->HandingOn) {
        QPointer<TesselWidget> guard(this);
        const bool used = d->SendKey(next ? "Tab" : "Shift+Tab");
        if (!guard || used) return true;
        // The overflow button is the toolbar's last stop.
        if (next && d->More != nullptr && d->More->isVisibleTo(this)) {
            d->More->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Tab or Shift+Tab back into the toolbar returns to the button last used,
// when it still reacts and shows: from the entry button, Home and then Right
// until it has the focus.
void TesselWidget::Private::ReturnToLastUsed() {
    const tessel::ButtonInfo* last = nullptr;
    for (const tessel::ButtonInfo& b : Buttons)
        if (b.Name == LastUsed) last = &b;
    if (last == nullptr || !last->Reacts || (Visible >= 0 && last->X + last->WidthPx > Visible)) return;
    const std::string target = LastUsed;
    for (std::size_t step = 0; step <= Buttons.size(); ++step) {
        const std::string at = FocusedButton();
        if (at.empty() || at == target) return;
        QPointer<TesselWidget> guard(Self);
        if (!SendKey(step == 0 ? "Home" : "Right") || !guard) return;
    }
}

void TesselWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Qt tells accessibility of the widget's focus once this returns; the
    // button's is told after it.
    d->FocusTold.clear();
    // The window coming back or a popup closing leaves the focus where it
    // was; a click shows no ring (the first key enters).
    if (Passing(reason) || reason == Qt::MouseFocusReason || !d->FocusedButton().empty()) {
        d->PostNoteFocus();
        return;
    }
    const bool backwards = reason == Qt::BacktabFocusReason;
    QPointer<TesselWidget> guard(this);
    d->FocusNoteDeferred = true;
    const bool used = d->SendKey(backwards ? "Shift+Tab" : "Tab");
    if (!guard) return;
    if (used && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) d->ReturnToLastUsed();
    if (!guard) return;
    d->FocusNoteDeferred = false;
    d->PostNoteFocus();
    if (used || d->HandingOn) return;
    // Nothing to focus after all: the focus goes on along the chain.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        d->HandingOn = true;
        QWidget::focusNextPrevChild(!backwards);
        if (guard) d->HandingOn = false;
    }
}

void TesselWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window or a popup took it for a while: the button keeps it.
    if (Passing(event->reason())) return;
    if (!d->Deliver([this] { d->Surf.FocusOut(); })) return;
    d->FocusTold.clear();
}

// ---------------------------------------------------------------------------
// Accessibility.

qtwidget::AccessibleSource* qtwidget::SourceOf(QObject* object) {
    auto* widget = qobject_cast<TesselWidget*>(object);
    return widget != nullptr && widget->d ? widget->d.get() : nullptr;
}

std::vector<tessel::ButtonInfo> TesselWidget::Private::AccessibleButtons() {
    if (Driver == nullptr || !Ctl.Alive()) return {};
    return Buttons;
}

std::string TesselWidget::Private::FocusedButton() {
    if (Driver == nullptr || !Ctl.Alive() || !Self->hasFocus()) return {};
    try {
        const std::optional<tessel::Host::KeyboardFocus> focus = Driver->TheHost().Focus();
        if (focus && focus->FocusControl == Ctl) return focus->Button;
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
    }
    return {};
}

void TesselWidget::Private::PressButton(const std::string& name) {
    if (!Deliver([&] { Ctl.Call("PressButton", {name}); })) return;
    NoteFocus();
}

QWidget* TesselWidget::Private::OverflowWidget() {
    return More != nullptr && More->isVisibleTo(Self) ? More : nullptr;
}

// After a step in which the view changed: the tree's events, the focus
// policy and the program's signal.
void TesselWidget::Private::ButtonsChanged() {
    std::vector<tessel::ButtonInfo> now = Ctl.Buttons();
    const std::vector<tessel::ButtonInfo> before = std::exchange(Buttons, now);
    QPointer<TesselWidget> guard(Self);
    qtwidget::NotifyButtonsChanged(Self, before, now);
    FitFocusPolicy();
    Layout();
    if (!guard) return;
    NoteFocus();
    if (guard) emit Self->buttonsChanged();
}

void TesselWidget::Private::NoteFocus() {
    if (FocusNoteDeferred) return;
    const std::string focused = FocusedButton();
    if (!focused.empty()) LastUsed = focused;
    if (focused == FocusTold) return;
    FocusTold = focused;
    qtwidget::NotifyFocus(Self, focused);
}

void TesselWidget::Private::PostNoteFocus() {
    PostOnce(Self, FocusNotePosted, [this] { NoteFocus(); });
}

}  // namespace tessel
