/*
 * Joins the main window's controls to the code that reads the meter, runs the clock, samples the
 * chart, watches the alarms and publishes. The constructor hands each part the controls it works
 * on, and bindEvents() sets the handlers; from then on the events of the port, the buttons and the
 * timers drive the work. Port bytes go through the frame assembler, and each tick of 时钟2 takes the
 * reading boxes through housekeeping, clock conditions, alarms and publication in that order.
 * stopClock() and the clock conditions click 按钮2 as a user would, so their switches pass through
 * clockToggled() too.
 */
#include "app/monitor.h"

#include <utility>

#include "chart/sampling.h"

namespace pemvora::app {
namespace {

// A stop by hand is told by the caption the user clicked.
constexpr const char* kClickReason = "停止计时";

}  // namespace

// Members are constructed in the order the class declares them, not in the order written here, so
// form and the globals have to be declared ahead of the parts that are built from them.
Monitor::Monitor(const Services& services)
    : services_(services),
      frameAssembler_(meter::MeterControls{.临时转换框 = form.临时转换框,
                                           .串口数据更新时间 = form.串口数据更新时间,
                                           .电压显示框 = form.电压显示框,
                                           .电流显示框 = form.电流显示框,
                                           .功率显示框 = form.功率显示框,
                                           .电阻显示框 = form.电阻显示框},
                      meterGlobals, services.clock),
      portControls_{.串口号 = form.串口号,
                    .波特率 = form.波特率,
                    .端口1 = form.端口1,
                    .外形框1 = form.外形框1,
                    .时钟3 = form.时钟3,
                    .电压显示框 = form.电压显示框,
                    .电流显示框 = form.电流显示框,
                    .功率显示框 = form.功率显示框,
                    .电阻显示框 = form.电阻显示框,
                    .临时转换框 = form.临时转换框},
      portReconnect_(portControls_, meterGlobals),
      stopwatchControls_{.按钮2 = form.按钮2,
                         .时钟1 = form.时钟1,
                         .天数 = form.天数,
                         .小时 = form.小时,
                         .分钟 = form.分钟,
                         .秒数 = form.秒数,
                         .电压显示框 = form.电压显示框,
                         .电流显示框 = form.电流显示框,
                         .瓦时显示框 = form.瓦时显示框,
                         .安时显示框 = form.安时显示框},
      housekeepingControls_{.串口数据更新时间 = form.串口数据更新时间,
                            .电压显示框 = form.电压显示框,
                            .电流显示框 = form.电流显示框,
                            .功率显示框 = form.功率显示框,
                            .电阻显示框 = form.电阻显示框,
                            .瓦时显示框 = form.瓦时显示框,
                            .安时显示框 = form.安时显示框,
                            .记录数据选择框 = form.记录数据选择框},
      chartControls_{.单选框1 = form.单选框1,
                     .单选框2 = form.单选框2,
                     .电压显示框 = form.电压显示框,
                     .电流显示框 = form.电流显示框,
                     .曲线图控件1 = form.曲线图控件1} {
    form.端口1.attach(services_.serial);
    // Binding comes last, because the handlers capture this and reach the parts set up above.
    bindEvents();
}

// Puts the whole of chartGlobals back to its defaults, so a call after initMainWindow() would
// discard whatever setUpChartCurves() had stored there.
void Monitor::createGlobals() {
    chartGlobals = chart::ChartGlobals{};
}

// Empties these four members only; whatever else chartGlobals holds keeps its value.
void Monitor::releaseGlobals() {
    chartGlobals.curveColors = {};
    chartGlobals.curveNames = {};
    chartGlobals.curveLatest = {};
    chartGlobals.shiftCarry = {};
}

void Monitor::initMainWindow() {
    meterGlobals.frameByteCount = 0;
    historyGlobals.wattSecondsTotal = 0.0;
    historyGlobals.ampSecondsTotal = 0.0;
    // The hook is optional: when none is set, this step is skipped and the start goes on with the
    // chart.
    if (services_.setVisualStyle) {
        services_.setVisualStyle(kVisualStyleScheme);
    }
    chart::setUpChartCurves(chartControls_, chartGlobals);
}

// Until this is called publication_ is empty, and the handlers test it at each event, so it may be
// set after they are bound. A second call destroys the former publication before it builds the new
// one.
void Monitor::publishTo(platform::Publisher& publisher, publish::PublicationSettings settings) {
    publication_.emplace(publish::PublicationControls{.端口1 = form.端口1,
                                                      .电压显示框 = form.电压显示框,
                                                      .电流显示框 = form.电流显示框,
                                                      .功率显示框 = form.功率显示框,
                                                      .电阻显示框 = form.电阻显示框,
                                                      .瓦时显示框 = form.瓦时显示框,
                                                      .安时显示框 = form.安时显示框,
                                                      .天数 = form.天数,
                                                      .小时 = form.小时,
                                                      .分钟 = form.分钟,
                                                      .秒数 = form.秒数},
                         watchdogGlobals, alarms_, services_.clock, publisher, std::move(settings));
}

void Monitor::setClockConditions(std::optional<history::ReadingCondition> startWhen,
                                 std::optional<history::ReadingCondition> stopWhen) {
    // The whole object is replaced, so what the former conditions had recorded of the clock goes
    // with them.
    clockConditions_ = history::ClockConditions(std::move(startWhen), std::move(stopWhen));
}

void Monitor::carryOn(std::int64_t seconds, const std::string& wattHours,
                      const std::string& ampHours) {
    history::carryStopwatch(stopwatchControls_, historyGlobals, seconds, wattHours, ampHours);
}

void Monitor::stopClock(const std::string& reason) {
    // The button toggles, so clicking it with the clock at rest would start the clock instead of
    // leaving it stopped.
    if (historyGlobals.stopwatchRunning == 0) {
        return;
    }
    // The reason travels to clockToggled() through this member, which relies on click() running
    // the handler before it returns. It is cleared afterwards so that a later stop by hand is not
    // given this reason. An empty reason reads as kClickReason.
    clockStopReason_ = reason;
    form.按钮2.click();
    clockStopReason_.clear();
}

// Runs after the toggle, so stopwatchRunning already tells the new state: nonzero means that the
// clock has just started. The conditions take note first, because the publication is handed their
// record, and the listeners of clockChanged are told last, when both are up to date.
void Monitor::clockToggled() {
    const platform::LocalTime now = services_.clock.now();
    if (historyGlobals.stopwatchRunning != 0) {
        clockConditions_.clockStarted(now);
    } else {
        clockConditions_.clockStopped(now,
                                      clockStopReason_.empty() ? kClickReason : clockStopReason_,
                                      form.瓦时显示框.text(), form.安时显示框.text());
    }
    if (publication_) {
        publication_->clockChanged(clockConditions_.record(), historyGlobals.stopwatchRunning != 0);
    }
    clockChanged.notify();
}

// After the housekeeping, so that the conditions read the boxes as the log line has them.
void Monitor::watchClockConditions() {
    const std::string volts = form.电压显示框.text();
    const std::string amps = form.电流显示框.text();
    const std::string watts = form.功率显示框.text();
    const history::TickReadings readings{.portOpen = form.端口1.isOpen(),
                                         .portLosses = portReconnect_.tally().losses,
                                         .framesDecoded = frameTally().decoded,
                                         .fresh = watchdogGlobals.readingsFresh,
                                         .volts = volts,
                                         .amps = amps,
                                         .watts = watts};
    const auto action = clockConditions_.tick(readings, historyGlobals.stopwatchRunning != 0);
    // Starting and stopping need no separate branches: tick() was told whether the clock runs, and
    // one click switches it either way.
    if (action != history::ClockConditions::Action::None) {
        form.按钮2.click();
    }
}

// After the clock's conditions, on the same texts.
void Monitor::watchAlarms() {
    const std::string volts = form.电压显示框.text();
    const std::string amps = form.电流显示框.text();
    const std::string watts = form.功率显示框.text();
    const std::string ohms = form.电阻显示框.text();
    // The same readings as the clock's conditions get, with the resistance added, and the current
    // time for the events that come of them.
    alarms_.tick(history::TickReadings{.portOpen = form.端口1.isOpen(),
                                       .portLosses = portReconnect_.tally().losses,
                                       .framesDecoded = frameTally().decoded,
                                       .fresh = watchdogGlobals.readingsFresh,
                                       .volts = volts,
                                       .amps = amps,
                                       .watts = watts,
                                       .ohms = ohms},
                 services_.clock.now());
}

// Every event of the form and the handler it runs.
void Monitor::bindEvents() {
    form.端口1.onData = [this](int byte) {
        frameAssembler_(byte);
        // Asked again after each byte, since the byte just taken in can change how many are left
        // to the end of the frame.
        form.端口1.awaitBytes(frameAssembler_.bytesToFrameEnd());
    };
    form.按钮2.onClick = [this] {
        // The toggle has to come first, because clockToggled() reads the new state to tell a start
        // from a stop.
        history::toggleStopwatch(stopwatchControls_, historyGlobals);
        clockToggled();
    };
    form.时钟1.onTick = [this] { history::stopwatchTick(stopwatchControls_, historyGlobals); };
    // The order matters: the later steps use the freshness flag and the boxes as housekeeping
    // leaves them, and the publication comes after the conditions and the alarms, so it sees a
    // clock they have switched in this same tick.
    form.时钟2.onTick = [this] {
        history::housekeepingTick(housekeepingControls_, watchdogGlobals, services_.clock,
                                  services_.files, logStatus);
        watchClockConditions();
        if (!alarms_.empty()) {
            watchAlarms();
        }
        if (publication_) {
            publication_->tick();
        }
        const auto silence = lineSilence_.tick(form.端口1.isOpen(), frameTally().decoded);
        if (silence != meter::LineSilence::Change::None) {
            // Stored before the notification, so that a listener can read which change it was.
            // Ticks that bring no change notify nobody.
            lastLineSilenceChange_ = silence;
            lineSilenceChanged.notify();
        }
    };
    form.单选框1.onClick = [this] { chart::applyRange10V(chartControls_, chartGlobals); };
    form.单选框2.onClick = [this] { chart::applyRange100V(chartControls_, chartGlobals); };
    form.时钟3.onTick = [this] { chart::sampleChartTick(chartControls_, chartGlobals); };
    // A chart flat at the readings it would take (all zeros on a silent port) is not woken for
    // every second: the tick would change nothing. Every control the tick reads wakes it; the
    // globals it reads change only in the chart's handlers, which write the chart.
    form.时钟3.idle = [this] { return chart::sampleChartTickIsIdle(chartControls_, chartGlobals); };
    for (platform::Notifier* input :
         {&form.单选框1.changed, &form.单选框2.changed, &form.电压显示框.changed,
          &form.电流显示框.changed, &form.曲线图控件1.changed}) {
        chartWakes_.push_back(input->subscribe([this] { form.时钟3.wake(); }));
    }
    // afterOpen() is called whether or not the port opened; no result is passed on here. In this
    // handler and the next two, the reconnecting part is told only after the port's controls have
    // been dealt with.
    form.按钮1.onClick = [this] {
        meter::openMeterPort(portControls_, meterGlobals);
        portReconnect_.afterOpen();
    };
    form.按钮4.onClick = [this] {
        meter::closeMeterPort(portControls_);
        portReconnect_.afterClose();
    };
    // A loss is kept apart from a close by hand: it has its own display and reaches portReconnect_
    // as afterLoss(), not afterClose().
    form.端口1.onLost = [this] {
        meter::showPortLost(portControls_);
        portReconnect_.afterLoss();
    };
    // The retry timer belongs to portReconnect_ and not to the form, but its tick is bound here
    // with the others.
    portReconnect_.timer().onTick = [this] { portReconnect_.retry(); };
    // Opened, closed or lost, by whichever handler.
    portChanges_ = form.端口1.changed.subscribe([this] {
        // The readings are forgotten before the publication hears of the change, because it was
        // given the same watchdogGlobals and would otherwise still find the state from before the
        // port went.
        if (!form.端口1.isOpen()) {
            history::forgetReadings(form.串口数据更新时间, watchdogGlobals);
        }
        if (publication_) {
            publication_->portChanged();
        }
    });
    // publication_ is looked up at each change and not at binding time, so alarms that change
    // before publishTo() has been called pass without effect here.
    alarmChanges_ = alarms_.changed.subscribe([this] {
        if (publication_) {
            publication_->alarmChanged();
        }
    });
}

}  // namespace pemvora::app
