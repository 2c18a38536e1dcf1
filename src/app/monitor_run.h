#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "app/monitor_binding.h"
#include "app/run_plan.h"
#include "platform/notifier.h"
#include "platform/publisher.h"
#include "platform/timer.h"
#include "publish/meter_publication.h"
#include "recording/log_resume.h"

namespace pemvora::app {

// One run of the monitor: the plan carried out on a binding's platform objects, with a window
// or none. The window, `pemvora log` and the tests all start and end the monitor here, so they
// differ only in the binding and the view they hand in. The binding must outlive the run.
class MonitorRun {
public:
    MonitorRun(MonitorBinding& binding, RunPlan plan);
    ~MonitorRun();
    MonitorRun(const MonitorRun&) = delete;
    MonitorRun& operator=(const MonitorRun&) = delete;

    // The start-up, with `view` as the window (must live until exit()) or none, in this order: the
    // plan's log folder, device and reconnect; fresh globals; the three timers and the reconnect's
    // driven (时钟2 runs from here on, its first tick a full second later, once the event loop
    // runs); the view loads the window; the window-created handler; the clock's conditions; today's
    // daily log read back, and its clock and totals carried on when the plan resumes; the
    // broker's client, when the plan publishes; the port opened, the record box ticked and the
    // elapsed-time clock started as the plan says; the window on screen. Nothing here runs the
    // event loop, so no tick, click or byte is handled before the created handler. Call it once.
    // From then on each raise of an alarm is told to the view (alarmRaised).
    void start(MonitorView* view = nullptr);

    // Stops the timers and the port for good: after it no tick and no data event arrives. A
    // broker then hears the meter go offline and a goodbye (waiting for that at most 2 s).
    void shutDown();

    // The exit routine: shutDown(), then the global arrays are released. Harmless twice.
    void exit();

    // The broker link as a line for people; empty when nothing is published.
    [[nodiscard]] std::string publishingStatus() const;
    // Raised when publishingStatus() changes.
    platform::Notifier publishingChanged;

    // What today's daily log said of the run that ends it, when the start-up looked (a plan that
    // records or resumes); nullopt when it did not.
    [[nodiscard]] const std::optional<recording::TodaysLog>& todaysLog() const {
        return todaysLog_;
    }
    // The line to say of it (see recording::resumeNotice); empty when there is none.
    [[nodiscard]] std::string resumeNotice() const;

    // The full path of the daily log that a tick would write now.
    [[nodiscard]] std::string dailyLogPath() const;

    Monitor& monitor() { return monitor_; }
    [[nodiscard]] const Monitor& monitor() const { return monitor_; }
    MonitorBinding& binding() { return binding_; }
    [[nodiscard]] const RunPlan& plan() const { return plan_; }

private:
    // Reads today's daily log back, and carries its clock and totals on when the plan resumes.
    void lookAtTodaysLog();
    // `portNumber` names the port read in the default id.
    void connectBroker(int portNumber);

    MonitorBinding& binding_;
    RunPlan plan_;
    MonitorView* view_ = nullptr;
    Monitor monitor_;
    std::vector<std::unique_ptr<platform::TimerDriver>> timers_;
    // The broker's client, while the plan publishes.
    std::unique_ptr<platform::Publisher> client_;
    std::optional<recording::TodaysLog> todaysLog_;
    platform::Notifier::Subscription portSubscription_;
    platform::Notifier::Subscription statusSubscription_;
    platform::Notifier::Subscription alarmSubscription_;
    bool stopped_ = false;
    bool exited_ = false;
};

}  // namespace pemvora::app
