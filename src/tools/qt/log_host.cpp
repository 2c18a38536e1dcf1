#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <optional>

#include "app/qt/qt_binding.h"
#include "tools/core_application.h"
#include "tools/log_host.h"
#include "tools/stop_signals.h"

namespace pemvora::tools {
namespace {

// How often the stop flag is looked at when the signal handler has no pipe to wake the loop.
constexpr int kStopPollMs = 100;

class QtLogHost final : public LogHost {
public:
    // The application comes first: the binding's objects need its event loop.
    QtLogHost() : application_(coreApplicationUnlessRunning()) {
        clearStopRequest();
        catchStopSignals();
        binding_.emplace();
    }

    app::MonitorBinding& binding() override { return *binding_; }

    void runUntilStopped(std::optional<int> endMs) override {
        // A stop signal wakes the event loop through the handler's pipe: a timer that looked
        // for it every 100 ms was a third of the logger's wake-ups with a streaming meter.
        // Without the pipe (no descriptor left at start), the timer it is.
        std::optional<QSocketNotifier> stopNotifier;
        QTimer stopPoll;
        const auto stopNow = [&stopNotifier, &stopPoll] {
            if (stopRequested()) {
                if (stopNotifier) {
                    stopNotifier->setEnabled(false);
                }
                stopPoll.stop();
                QCoreApplication::quit();
            }
        };
        if (stopSignalDescriptor() >= 0) {
            stopNotifier.emplace(stopSignalDescriptor(), QSocketNotifier::Read);
            QObject::connect(&*stopNotifier, &QSocketNotifier::activated, stopNow);
        } else {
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

    [[nodiscard]] bool stopWasAsked() const override { return stopRequested(); }

private:
    std::unique_ptr<QCoreApplication> application_;
    std::optional<app::qt::QtBinding> binding_;
};

}  // namespace

std::unique_ptr<LogHost> makeLogHost() {
    return std::make_unique<QtLogHost>();
}

const LogHostFacts& logHostFacts() {
    static const LogHostFacts facts{true, true, "a /dev/serial/by-id/... name, say",
                                    "~/Documents/Pemvora", "Ctrl-C, SIGTERM or SIGHUP"};
    return facts;
}

std::string logHostName() {
    return app::qt::QtBinding::hostName();
}

}  // namespace pemvora::tools
