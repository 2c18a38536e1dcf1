#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <mutex>
#include <optional>

#include "app/qt/qt_binding.h"
#include "platform/stop_signals.h"
#include "tools/core_application.h"
#include "tools/log_host.h"

namespace pemvora::tools {
namespace {

// How often the stop flag is looked at when the signal handler has no pipe to wake the loop.
constexpr int kStopPollMs = 100;

// The application a stop signal ends, while a host runs one; guarded by its mutex, since the
// signals' thread reaches it.
std::mutex liveApplicationMutex;
QCoreApplication* liveApplication = nullptr;

// Ends the live application's event loop from the signals' thread.
void quitLiveApplication() {
    const std::lock_guard lock(liveApplicationMutex);
    if (liveApplication != nullptr) {
        // What quit() posts from another thread; the queue owns the event.
        QCoreApplication::postEvent(liveApplication, new QEvent(QEvent::Quit));
    }
}

// Whether the stop signals go to a thread of their own (once per process, before the monitor
// starts any thread of its own).
bool stopSignalsOnThread() {
    static const bool onThread = platform::takeStopSignalsOnThread(quitLiveApplication);
    return onThread;
}

class QtLogHost final : public LogHost {
public:
    // The application comes first: the binding's objects need its event loop.
    QtLogHost() : application_(coreApplicationUnlessRunning()) {
        platform::clearStopRequest();
        platform::catchStopSignals();
        signalThread_ = stopSignalsOnThread();
        if (signalThread_) {
            const std::lock_guard lock(liveApplicationMutex);
            liveApplication = QCoreApplication::instance();
        }
        binding_.emplace();
    }
    ~QtLogHost() override {
        const std::lock_guard lock(liveApplicationMutex);
        liveApplication = nullptr;
    }
    QtLogHost(const QtLogHost&) = delete;
    QtLogHost& operator=(const QtLogHost&) = delete;

    app::MonitorBinding& binding() override { return *binding_; }

    void runUntilStopped(std::optional<int> endMs) override {
        // A stop signal ends the event loop from the signals' own thread, so the loop waits on
        // nothing but its own wake-up, its timers and the line: every descriptor more is looked
        // at each time a byte wakes it. Without that thread, through the handler's pipe: a
        // timer that looked for the flag every 100 ms was a third of the logger's wake-ups with
        // a streaming meter. Without the pipe (no descriptor left at start), the timer it is.
        if (platform::stopRequested()) {
            return;  // a quit asked for before the loop runs would be lost
        }
        std::optional<QSocketNotifier> stopNotifier;
        QTimer stopPoll;
        const auto stopNow = [&stopNotifier, &stopPoll] {
            if (platform::stopRequested()) {
                if (stopNotifier) {
                    stopNotifier->setEnabled(false);
                }
                stopPoll.stop();
                QCoreApplication::quit();
            }
        };
        // With the signals' thread, quitLiveApplication() ends the loop.
        if (!signalThread_ && platform::stopSignalDescriptor() >= 0) {
            stopNotifier.emplace(platform::stopSignalDescriptor(), QSocketNotifier::Read);
            QObject::connect(&*stopNotifier, &QSocketNotifier::activated, stopNow);
        } else if (!signalThread_) {
            QObject::connect(&stopPoll, &QTimer::timeout, stopNow);
            stopPoll.start(kStopPollMs);
        }
        QTimer end;
        end.setSingleShot(true);
        end.setTimerType(Qt::PreciseTimer);
        QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::quit(); });
        if (endMs) {
            end.start(*endMs);
        }
        QCoreApplication::exec();
    }

    void stop() override { QCoreApplication::quit(); }

    [[nodiscard]] bool stopWasAsked() const override { return platform::stopRequested(); }

private:
    std::unique_ptr<QCoreApplication> application_;
    bool signalThread_ = false;
    std::optional<app::qt::QtBinding> binding_;
};

}  // namespace

std::unique_ptr<LogHost> makeLogHost() {
    return std::make_unique<QtLogHost>();
}

const LogHostFacts& logHostFacts() {
    static const LogHostFacts facts{true,
                                    true,
                                    "a /dev/serial/by-id/... name, say",
                                    "~/Documents/Pemvora",
                                    "Ctrl-C, SIGTERM or SIGHUP",
                                    "~/.config/pemvora/pemvora.conf"};
    return facts;
}

std::string logHostName() {
    return app::qt::QtBinding::hostName();
}

}  // namespace pemvora::tools
