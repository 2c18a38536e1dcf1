/*
 * Carries a run plan out on a binding's platform objects, from start-up to exit. start() hands the
 * plan to the monitor step by step, and each step relies on state the earlier ones set up. Broker
 * publishing begins there, or waits on the port's change notifications until the first open.
 * shutDown() takes the pieces apart so that nothing still in use outlives what it refers to. The
 * optional client, today's log and stopped_ decide what the status texts say.
 */
#include "app/monitor_run.h"

#include <cstddef>
#include <utility>

#include "history/housekeeping.h"
#include "platform/sequential_file.h"
#include "publish/topics.h"

namespace pemvora::app {

std::optional<std::string> MonitorBinding::readFile(const std::string& path) const {
    platform::SequentialFile file(path);
    if (file.error()) {
        return std::nullopt;
    }
    std::string bytes;
    constexpr std::size_t kChunk = std::size_t{256} * 1024;
    std::string chunk(kChunk, '\0');
    // A read of 0 bytes ends the loop at the end of the file and on a failure alike, so error() is
    // asked again below and a partly read file is never returned.
    while (const std::size_t got = file.read(chunk.data(), chunk.size())) {
        // Only the first `got` bytes are fresh; the rest of the chunk may hold an earlier read.
        bytes.append(chunk, 0, got);
    }
    if (file.error()) {
        return std::nullopt;
    }
    return bytes;
}

MonitorRun::MonitorRun(MonitorBinding& binding, RunPlan plan)
    : binding_(binding),
      plan_(std::move(plan)),
      monitor_(Services{binding.clock(), binding.serial(), binding.files(), [this](int scheme) {
                            // view_ is looked up when the style is switched on, not now: it is
                            // still null during construction and start() sets it.
                            if (view_ != nullptr) {
                                view_->setVisualStyle(scheme);
                            }
                        }}) {}

MonitorRun::~MonitorRun() {
    shutDown();
}

void MonitorRun::start(MonitorView* view) {
    view_ = view;
    if (!plan_.logDirectory.empty()) {
        binding_.setLogDirectory(plan_.logDirectory);
    }
    binding_.pinDevice(plan_.device);
    monitor_.portReconnect().setEnabled(plan_.reconnect);

    monitor_.createGlobals();
    MainForm& form = monitor_.form;
    // The drivers point at timers inside monitor_, so they must be destroyed before it; timers_ is
    // declared after monitor_ for the same effect.
    for (platform::Timer* timer :
         {&form.时钟1, &form.时钟2, &form.时钟3, &monitor_.portReconnect().timer()}) {
        timers_.push_back(binding_.driveTimer(*timer));
    }
    if (view_ != nullptr) {
        view_->load(*this);
    }
    monitor_.initMainWindow();
    monitor_.setClockConditions(plan_.startWhen, plan_.stopWhen);
    monitor_.setAlarms(plan_.alarms);
    if (view_ != nullptr) {
        history::Alarms& alarms = monitor_.alarms();
        // `changed` also fires on a clear, hence the test of event.raised.
        alarmSubscription_ = alarms.changed.subscribe([this, &alarms] {
            const history::AlarmEvent& event = alarms.lastEvent();
            if (event.raised) {
                view_->alarmRaised(alarmNotice(alarms.rules()[event.rule], event));
            }
        });
    }
    // Comes after initMainWindow(), which would zero the carried totals, and before the record box
    // is ticked below.
    if (plan_.record || plan_.resume) {
        lookAtTodaysLog();
    }

    if (plan_.publishing) {
        // The default id names the port read: without an id of its own and a port opened here,
        // the client waits for the user's first open of the port.
        if (!plan_.publishing->options.id.empty() || plan_.openPort) {
            // When the plan opens no port, this branch is reached only with an id of the user's
            // own, so the port number passed does not affect the topics.
            connectBroker(plan_.openPort.value_or(form.端口1.portNumber()));
        } else {
            portSubscription_ = form.端口1.changed.subscribe([this] {
                // Later opens find client_ set and do nothing, so the default id keeps the number
                // of the first port opened.
                if (!client_ && monitor_.form.端口1.isOpen()) {
                    connectBroker(monitor_.form.端口1.portNumber());
                }
            });
        }
        publishingChanged.notify();
    }
    if (plan_.openPort) {
        // The list counts from 0 and ports from 1: port 3 is entry 2.
        form.串口号.select(static_cast<std::size_t>(*plan_.openPort - 1));
        form.按钮1.click();
    }
    if (plan_.record) {
        form.记录数据选择框.setChecked(1);
    }
    if (plan_.stopwatch) {
        form.按钮2.click();
    }
    if (view_ != nullptr) {
        view_->show();
    }
}

void MonitorRun::lookAtTodaysLog() {
    const platform::LocalTime now = binding_.clock().now();
    const std::string folder = binding_.files().logDirectory();
    todaysLog_ = recording::readTodaysLog(
        recording::Date{now.year, now.month, now.day}, [&](const recording::Date& date) {
            return binding_.readFile(
                folder + platform::kPathSeparator +
                history::dailyLogName(platform::LocalTime{date.year, date.month, date.day}));
        });
    // Without `resume` the log is read only for the notice, and the clock and totals stay at zero.
    if (plan_.resume && todaysLog_->point) {
        const recording::ResumePoint& point = *todaysLog_->point;
        monitor_.carryOn(point.seconds, point.wattHours, point.ampHours);
    }
}

std::string MonitorRun::resumeNotice() const {
    return todaysLog_ ? recording::resumeNotice(*todaysLog_, plan_.resume) : std::string();
}

void MonitorRun::connectBroker(int portNumber) {
    const PublishingSetup& setup = *plan_.publishing;
    const publish::MqttOptions& options = setup.options;
    const publish::Topics topics{
        options.id.empty() ? publish::defaultMqttId(setup.hostName, portNumber) : options.id,
        options.discoveryPrefix};
    client_ = binding_.connect(
        platform::BrokerConnection{.host = options.broker.host,
                                   .port = options.broker.port,
                                   .tls = options.broker.tls,
                                   .caFile = options.caFile,
                                   .user = options.broker.user,
                                   .password = setup.password,
                                   .clientId = "pemvora-" + topics.id,
                                   .will = publish::MeterPublication::availabilityWill(topics)},
        [this](const platform::LinkEvent& event) {
            // The publication is looked up for each event because it is created after the client
            // and removed before it.
            if (publish::MeterPublication* publication = monitor_.publication()) {
                publication->onLink(event);
            }
        });
    monitor_.publishTo(
        *client_, publish::PublicationSettings{topics, options.discovery, options.broker.text()});
    statusSubscription_ =
        monitor_.publication()->changed.subscribe([this] { publishingChanged.notify(); });
    publishingChanged.notify();
}

void MonitorRun::shutDown() {
    // Set first, so that publishingStatus() no longer promises publishing once the port opens.
    stopped_ = true;
    timers_.clear();
    monitor_.form.端口1.stop();
    // After the port, so that the broker's last word from us is "offline".
    portSubscription_.reset();
    // Dropped before the publication, whose notifier it is subscribed to.
    statusSubscription_.reset();
    // The goodbye may still report on the link: to nobody, once the publication is gone.
    monitor_.stopPublishing();
    client_.reset();
}

void MonitorRun::exit() {
    if (exited_) {
        return;
    }
    // Set before the work, so a second call cannot release the global arrays again.
    exited_ = true;
    shutDown();
    monitor_.releaseGlobals();
}

std::string MonitorRun::publishingStatus() const {
    if (const publish::MeterPublication* publication = monitor_.publication()) {
        return publication->linkStatus();
    }
    if (plan_.publishing && !stopped_) {
        return "publishing to " + plan_.publishing->options.broker.text() + " once the port opens";
    }
    // Reached when nothing was to be published, or after shutDown().
    return plan_.publishingProblem;
}

std::string MonitorRun::dailyLogPath() const {
    return history::dailyLogPath(binding_.clock(), binding_.files());
}

}  // namespace pemvora::app
