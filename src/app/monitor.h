#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "chart/curves.h"
#include "history/alarm_rules.h"
#include "history/clock_conditions.h"
#include "history/housekeeping.h"
#include "history/log_status.h"
#include "history/stopwatch.h"
#include "meter/frame_assembler.h"
#include "meter/line_silence.h"
#include "meter/port_control.h"
#include "meter/port_reconnect.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/notifier.h"
#include "platform/publisher.h"
#include "platform/serial_device.h"
#include "publish/meter_publication.h"

namespace pemvora::app {

// What the program asks of the outside world.
struct Services {
    const platform::Clock& clock;
    platform::SerialDevice& serial;
    platform::Files& files;  // the daily log in its folder
    // Switches the window's XP-like look on with colour scheme n (1 to 3); none without a window.
    std::function<void(int scheme)> setVisualStyle = {};
};

// The colour scheme of the XP-like look: blue-grey frames, RGB(123,158,189).
inline constexpr int kVisualStyleScheme = 1;

// The whole program without its window: the main form, every subsystem's globals and handlers,
// and the table that binds the form's events to them. Both windows (Qt and Win32), the headless
// tools and the tests all run this same object.
class Monitor {
public:
    explicit Monitor(const Services& services);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Start-up, before the window's controls are loaded: fresh global arrays (empty curve
    // table, both scroll cells 0).
    void createGlobals();
    // The exit routine, run once after the last window is gone: releases the global arrays.
    void releaseGlobals();

    // The window-created handler: runs once, before any tick, click or data event. Zeroes the
    // totals and the frame byte count, switches the visual style on and sets up the chart.
    void initMainWindow();

    // Opens the port again after a failed open or a loss, when enabled; counts losses and
    // reopens in any case. Its timer needs a driver, as the form's timers do.
    meter::PortReconnect& portReconnect() { return portReconnect_; }
    [[nodiscard]] const meter::PortReconnect& portReconnect() const { return portReconnect_; }

    // The frames the decoder has taken so far.
    [[nodiscard]] const meter::FrameTally& frameTally() const { return frameAssembler_.tally(); }

    // Whether the open port has gone silent (no frame for meter::kSilentSeconds), watched on
    // 时钟2's ticks; lineSilenceChanged is raised with each change it tells, given as the change.
    [[nodiscard]] const meter::LineSilence& lineSilence() const { return lineSilence_; }
    [[nodiscard]] meter::LineSilence::Change lastLineSilenceChange() const {
        return lastLineSilenceChange_;
    }
    platform::Notifier lineSilenceChanged;

    // From now on the readings go to `publisher` as `settings` say: the publication is bound
    // to 时钟2's tick and 端口1's changes as every other subsystem is. The publisher must
    // outlive it: stopPublishing() before destroying the publisher.
    void publishTo(platform::Publisher& publisher, publish::PublicationSettings settings);
    void stopPublishing() { publication_.reset(); }
    // The publication, or nullptr while nothing is published.
    publish::MeterPublication* publication() { return publication_ ? &*publication_ : nullptr; }
    [[nodiscard]] const publish::MeterPublication* publication() const {
        return publication_ ? &*publication_ : nullptr;
    }

    // The conditions that start and stop the elapsed-time clock (either may be absent); set
    // before the first tick. Without them the clock goes only by clicks of 按钮2.
    void setClockConditions(std::optional<history::ReadingCondition> startWhen,
                            std::optional<history::ReadingCondition> stopWhen);
    [[nodiscard]] const history::ClockConditions& clockConditions() const {
        return clockConditions_;
    }
    // Sets the elapsed-time clock to `seconds` and the totals to the Wh and Ah texts given, as
    // a run cut off in its middle left them (see history::carryStopwatch); after
    // initMainWindow, which zeroes them.
    void carryOn(std::int64_t seconds, const std::string& wattHours, const std::string& ampHours);
    // Stops the clock, when it runs, for `reason` ("--for", "a signal"): what the record says.
    void stopClock(const std::string& reason);

    // The alarms watched on 时钟2's ticks after the clock's conditions; set before the first
    // tick. Without a rule a tick does no alarm work at all. Their `changed` is raised for each
    // raise and clear.
    void setAlarms(std::vector<history::AlarmRule> rules) { alarms_.setRules(std::move(rules)); }
    history::Alarms& alarms() { return alarms_; }
    [[nodiscard]] const history::Alarms& alarms() const { return alarms_; }

    // Raised after each start and stop of the clock, whatever started or stopped it.
    platform::Notifier clockChanged;

    MainForm form;
    meter::MeterGlobals meterGlobals;
    history::HistoryGlobals historyGlobals;
    history::WatchdogGlobals watchdogGlobals;
    chart::ChartGlobals chartGlobals;
    // The daily log's lines written and lost, for the window and the headless logger.
    history::LogStatus logStatus;

private:
    void bindEvents();
    void clockToggled();
    void watchClockConditions();
    void watchAlarms();

    Services services_;
    meter::MeterFrameAssembler frameAssembler_;
    meter::PortControls portControls_;
    meter::PortReconnect portReconnect_;
    history::StopwatchControls stopwatchControls_;
    history::HousekeepingControls housekeepingControls_;
    chart::ChartControls chartControls_;
    std::optional<publish::MeterPublication> publication_;
    platform::Notifier::Subscription portChanges_;
    platform::Notifier::Subscription alarmChanges_;
    // Wake 时钟3 when what its idle test reads changes.
    std::vector<platform::Notifier::Subscription> chartWakes_;
    history::ClockConditions clockConditions_;
    history::Alarms alarms_;
    std::string clockStopReason_;
    meter::LineSilence lineSilence_;
    meter::LineSilence::Change lastLineSilenceChange_ = meter::LineSilence::Change::None;
};

}  // namespace pemvora::app
