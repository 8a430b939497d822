// The process's one surface host, run on Qt's event loop: a single-shot
// QTimer at the next due time of the host's timers, moved whenever they
// change; the default answer to the controls' message boxes, a modal
// QMessageBox; and the application's colours as the host's palette, from
// before the first control and at each change of the application's palette.
#pragma once

#include <tessel/tessel.hpp>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace tessel::qtwidget {

// Runs `run` once from Qt's event loop while `context` lives; calls while one
// is pending add nothing (`posted` says so). The host's callbacks come from
// inside its own calls, where it may not be called again: they post.
template <class Run>
void PostOnce(QObject* context, bool& posted, Run run) {
    if (posted) return;
    posted = true;
    QMetaObject::invokeMethod(
        context,
        [&posted, run] {
            posted = false;
            run();
        },
        Qt::QueuedConnection);
}

// What a widget leaves with the driver so that the host's end (with the
// QApplication) unhooks it before its control goes.
class HostClient {
public:
    virtual void HostEnding() = 0;
    // The host's palette changed with the application's: the widget tells
    // its program (which defines its toolbar again).
    virtual void PaletteChanged() = 0;

protected:
    ~HostClient() = default;
};

class HostDriver : public QObject {
public:
    // The driver of the current QApplication, made on first use with its host.
    // Error without a QApplication, or from another thread than its own.
    static HostDriver& Get();

    tessel::Host& TheHost() { return *TheHostPtr; }

    void Attach(HostClient* client);
    void Detach(HostClient* client);

    // The widget whose input the host is handling now: its message boxes
    // open over it. A scope sets it and puts the previous one back.
    class InputScope {
    public:
        explicit InputScope(QWidget* widget);
        ~InputScope();
        InputScope(const InputScope&) = delete;
        InputScope& operator=(const InputScope&) = delete;

    private:
        QPointer<QWidget> Previous;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HostDriver(QObject* application);
    ~HostDriver() override;

    void PostReschedule();
    void Reschedule();
    void RunDueTimers();
    bool ShowMessageBox(const std::string& text);
    void PostPaletteChange();
    void TakePalette();
    void TellPaletteChanged();

    std::unique_ptr<tessel::Host> TheHostPtr;
    QTimer Timer;
    bool ReschedulePosted = false;
    bool RunningTimers = false;
    bool PalettePosted = false;
    // The program hears of a new palette only once no message box of a
    // control is open (it defines its toolbar again, which a box's report
    // is in the middle of).
    int BoxesOpen = 0;
    bool PaletteToTell = false;
    std::vector<HostClient*> Clients;
};

}  // namespace tessel::qtwidget
