#include "HostDriver.h"

#include "Theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <climits>

namespace tessel::qtwidget {

namespace {

// The driver of the live QApplication; null before the first widget and after
// the application's end.
HostDriver* Instance = nullptr;
// The widget whose input is being delivered (see InputScope).
QPointer<QWidget> InputWidget;

}  // namespace

HostDriver& HostDriver::Get() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        throw tessel::Error("a TesselWidget needs a QApplication: make one before the first widget");
    if (QThread::currentThread() != application->thread())
        throw tessel::Error("a TesselWidget belongs to the QApplication's thread; this call came from another");
    if (Instance == nullptr) {
        // The driver is the application's child, so that the host ends with
        // the application, before the statics of the process go.
        Instance = new HostDriver(application);
    }
    return *Instance;
}

HostDriver::HostDriver(QObject* application) : QObject(application) {
    tessel::HostOptions options;
    options.Surface = true;
    // A failure (another host in the process, say) leaves no driver: the
    // half-made object is freed and taken off the application's children.
    TheHostPtr = std::make_unique<tessel::Host>(options);
    Timer.setSingleShot(true);
    // Tooltip delays are counted in milliseconds; a coarse timer may fire
    // several of them late.
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, [this] { RunDueTimers(); });
    TheHostPtr->OnTimersChanged([this] { PostReschedule(); });
    TheHostPtr->OnMessageBox([this](const std::string& text) { return ShowMessageBox(text); });
    // The widgets are the controls' container: a toolbar whose BackColor the
    // program leaves alone shows the window's background, in the
    // application's colours, and follows them.
    TheHostPtr->SetPalette(PaletteOf(QApplication::palette()));
    TheHostPtr->SetAmbientBackColor(tessel::WindowBackColor);
    application->installEventFilter(this);
}

HostDriver::~HostDriver() {
    if (Instance == this) Instance = nullptr;
    Timer.stop();
    // Widgets still alive (a program that never deleted them) let go of their
    // controls' callbacks first, so that nothing reaches them while the host
    // ends.
    std::vector<HostClient*> clients;
    clients.swap(Clients);
    for (HostClient* client : clients) client->HostEnding();
    if (TheHostPtr) {
        try {
            TheHostPtr->OnTimersChanged({});
            TheHostPtr->OnMessageBox({});
        } catch (const tessel::Error&) {
            // The program shut the host down itself: nothing is bound any more.
        }
        TheHostPtr.reset();
    }
}

void HostDriver::Attach(HostClient* client) { Clients.push_back(client); }

void HostDriver::Detach(HostClient* client) {
    Clients.erase(std::remove(Clients.begin(), Clients.end(), client), Clients.end());
}

// The host says only that its timers changed, from inside its own calls,
// where it may not be called again: the new due time is read from Qt's loop.
void HostDriver::PostReschedule() {
    PostOnce(this, ReschedulePosted, [this] { Reschedule(); });
}

void HostDriver::Reschedule() {
    if (!TheHostPtr || RunningTimers) return;
    std::optional<std::uint64_t> due;
    std::uint64_t now = 0;
    try {
        due = TheHostPtr->NextTimerDueMs();
        now = TheHostPtr->NowMs();
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
        Timer.stop();
        return;
    }
    if (!due) {
        Timer.stop();
        return;
    }
    const std::uint64_t waitMs = *due > now ? *due - now : 0;
    Timer.start(int(std::min<std::uint64_t>(waitMs, INT_MAX)));
}

void HostDriver::RunDueTimers() {
    if (!TheHostPtr || RunningTimers) return;
    // A message box that a tick opens runs a nested loop, in which this timer
    // may fire again: the ticks wait until the first run has returned.
    RunningTimers = true;
    try {
        TheHostPtr->RunTimers();
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
    }
    RunningTimers = false;
    Reschedule();
}

HostDriver::InputScope::InputScope(QWidget* widget) : Previous(InputWidget) { InputWidget = widget; }

HostDriver::InputScope::~InputScope() { InputWidget = Previous; }

// The control's message box: its text and an OK button, modal, over the
// widget whose input raised it (else the active window). The box is the
// widget's child, so that a widget destroyed while it is open takes its box
// along, and exec returns.
bool HostDriver::ShowMessageBox(const std::string& text) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    QWidget* parent = InputWidget ? InputWidget.data() : QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                                                QString::fromStdString(text), QMessageBox::Ok, parent);
    box->setWindowModality(Qt::ApplicationModal);
    QPointer<HostDriver> guard(this);
    ++BoxesOpen;
    box->exec();
    delete box.data();
    // The application may have ended inside the box, and the driver with it.
    if (!guard) return true;
    if (--BoxesOpen == 0 && PaletteToTell) PostPaletteChange();
    return true;
}

// ---------------------------------------------------------------------------
// The application's colours.

bool HostDriver::eventFilter(QObject* watched, QEvent* event) {
    // Qt tells the application object itself once, and then each widget.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        PostPaletteChange();
    return false;
}

// Taken on Qt's loop, not inside QApplication::setPalette, whose widgets
// the program's redefinition may change.
void HostDriver::PostPaletteChange() {
    PostOnce(this, PalettePosted, [this] { TakePalette(); });
}

void HostDriver::TakePalette() {
    if (!TheHostPtr) return;
    try {
        const tessel::Palette colors = PaletteOf(QApplication::palette());
        if (colors != TheHostPtr->GetPalette()) {
            // What is translated as it paints shows the new colours at once.
            TheHostPtr->SetPalette(colors);
            PaletteToTell = true;
        }
    } catch (const std::exception& e) {
        qWarning("TesselWidget: %s", e.what());
        return;
    }
    if (PaletteToTell && BoxesOpen == 0) TellPaletteChanged();
}

void HostDriver::TellPaletteChanged() {
    PaletteToTell = false;
    QPointer<HostDriver> guard(this);
    // A program's handler may destroy widgets (or the application): each
    // client is told only while it is still attached.
    const std::vector<HostClient*> clients = Clients;
    for (HostClient* client : clients) {
        if (!guard) return;
        if (std::find(Clients.begin(), Clients.end(), client) != Clients.end()) client->PaletteChanged();
    }
}

}  // namespace tessel::qtwidget
