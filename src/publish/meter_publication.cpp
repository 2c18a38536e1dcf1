/*
 * Decides when each of a meter's messages goes to the broker and what becomes of one that cannot
 * go. onLink alone sets connected_, and nothing is published while it is false. Availability and
 * alarm states are compared with what was last accepted on this connection and are retried until
 * they match; a reading is dropped and counted, and a clock event waits in a short queue. Each new
 * connection forgets what was sent, so that everything retained goes out again. The methods share
 * these members without a lock, so their calls must not overlap.
 */
#include "publish/meter_publication.h"

#include <utility>

#include "platform/number_text.h"
#include "publish/clock_event_message.h"
#include "publish/discovery.h"
#include "publish/mqtt_options.h"
#include "publish/state_message.h"

namespace pemvora::publish {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// 1 day, 1 hour, 0 minutes and 5 seconds give 86400 + 3600 + 0 + 5 = 90005. The days are widened
// before multiplying, since more than 24855 of them would overflow 32 bits.
std::int64_t elapsedSeconds(const PublicationControls& c) {
    return std::int64_t{platform::textToInt(c.天数.text())} * kSecondsPerDay +
           std::int64_t{platform::textToInt(c.小时.text())} * 3600 +
           std::int64_t{platform::textToInt(c.分钟.text())} * 60 +
           platform::textToInt(c.秒数.text());
}

}  // namespace

// The controls struct is copied but holds references, so the boxes and the port must outlive this
// object, as must the clock and the publisher. linkStatus_ reads settings_.broker, not the
// moved-from parameter, which works because settings_ is declared before it.
MeterPublication::MeterPublication(const PublicationControls& controls,
                                   const history::WatchdogGlobals& watchdog,
                                   const history::Alarms& alarms, const platform::Clock& clock,
                                   platform::Publisher& publisher, PublicationSettings settings)
    : controls_(controls),
      watchdog_(watchdog),
      alarms_(alarms),
      clock_(clock),
      publisher_(publisher),
      settings_(std::move(settings)),
      linkStatus_("connecting to " + settings_.broker) {}

// Static, because MQTT takes the last will along with the connect request, before there is a
// connection to publish on. It uses the topic that updateAvailability writes, and being retained
// it replaces an "online" left there.
platform::Message MeterPublication::availabilityWill(const Topics& topics) {
    return platform::Message{topics.availability(), kOffline, true};
}

void MeterPublication::tick() {
    // Comes before the check of the port, so that "offline" and the alarm states still go out, or
    // are retried, while the port is closed.
    updateAvailability();
    // A state the connection did not take is tried again.
    updateAlarms();
    // With the port closed there is no reading to lose, so nothing is added to the dropped count.
    if (!controls_.端口1.isOpen()) {
        return;
    }
    const MeterState state{clock_.now(),
                           controls_.电压显示框.text(),
                           controls_.电流显示框.text(),
                           controls_.功率显示框.text(),
                           controls_.电阻显示框.text(),
                           controls_.瓦时显示框.text(),
                           controls_.安时显示框.text(),
                           elapsedSeconds(controls_)};
    // A state counts as dropped both when there is no connection and when the publisher does not
    // accept it. It is not retained, so a late subscriber is not given an old reading as a current
    // one.
    if (!connected_ ||
        !publisher_.publish(platform::Message{settings_.topics.state(), stateJson(state), false})) {
        ++droppedStates_;
    }
}

void MeterPublication::clockChanged(const history::ClockRecord& record, bool running) {
    platform::Message event{settings_.topics.event(), clockEventJson(record, running), false};
    if (!connected_ || !publisher_.publish(event)) {
        // The clock often starts before the first connection: its event waits for it. Only the
        // latest start and stop wait, so that a clock toggled all night without a broker does
        // not fill the memory.
        if (pendingEvents_.size() == 2) {
            // The oldest goes first: with a start and its stop waiting, a new start leaves that
            // stop and the new start, in order.
            pendingEvents_.erase(pendingEvents_.begin());
        }
        pendingEvents_.push_back(std::move(event));
    }
}

void MeterPublication::onLink(const platform::LinkEvent& event) {
    // Any state but Connected, Reconnecting included, stops publishing until the next Connected.
    connected_ = event.state == platform::LinkState::Connected;
    const std::string& broker = settings_.broker;
    switch (event.state) {
        case platform::LinkState::Connected: {
            std::string status = "connected to " + broker + " as " + settings_.topics.base();
            // The count goes into the status text before it is reset: 3 gives "(3 states dropped
            // while disconnected)", and counting then begins anew for the next gap.
            if (droppedStates_ > 0) {
                status += " (" + platform::intToText(static_cast<std::int64_t>(droppedStates_)) +
                          (droppedStates_ == 1 ? " state" : " states") +
                          " dropped while disconnected)";
                droppedStates_ = 0;
            }
            // A broker that restarted without its store has forgotten the retained messages.
            availabilitySent_ = false;
            alarmsSent_.assign(alarms_.rules().size(), std::nullopt);
            // The configs go first, so that Home Assistant can learn of the entities before their
            // values arrive. This matters most for the waiting clock events, which are not
            // retained and come last.
            if (settings_.discovery) {
                publishDiscovery();
            }
            updateAvailability();
            updateAlarms();
            for (const platform::Message& waiting : pendingEvents_) {
                publisher_.publish(waiting);
            }
            pendingEvents_.clear();
            setLinkStatus(std::move(status));
            return;
        }
        case platform::LinkState::Refused:
            setLinkStatus("refused by " + broker + ": " + event.reason);
            return;
        case platform::LinkState::Unreachable:
            setLinkStatus(broker + " unreachable: " + event.reason);
            return;
        case platform::LinkState::Lost:
            setLinkStatus("connection to " + broker + " lost: " + event.reason);
            return;
        case platform::LinkState::TakenOver:
            setLinkStatus("connection to " + broker + " lost: another client connected as " +
                          settings_.topics.base() +
                          (event.reason.empty() ? "" : ", it seems (" + event.reason + ")"));
            return;
        case platform::LinkState::Reconnecting:
            setLinkStatus("reconnecting in " + platform::intToText(event.retryInSeconds) + " s");
            return;
    }
}

void MeterPublication::updateAvailability() {
    const bool online = controls_.端口1.isOpen() && watchdog_.readingsFresh;
    // online_ means something only once availabilitySent_ is true; until then the message goes out
    // whatever the value.
    if (!connected_ || (availabilitySent_ && online == online_)) {
        return;
    }
    const platform::Message message{settings_.topics.availability(), online ? kOnline : kOffline,
                                    true};
    // Noted only when accepted, so after a failure the next tick finds the difference again and
    // retries.
    if (publisher_.publish(message)) {
        availabilitySent_ = true;
        online_ = online;
    }
}

void MeterPublication::updateAlarms() {
    if (!connected_) {
        return;
    }
    const std::vector<history::AlarmRule>& rules = alarms_.rules();
    // Covers the time before the first assignment and a changed number of rules; either way every
    // state counts as unsent.
    if (alarmsSent_.size() != rules.size()) {
        alarmsSent_.assign(rules.size(), std::nullopt);
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Record i belongs to rule i, so both lists must keep the same order.
        const bool raised = alarms_.records()[i].raised;
        // An empty optional equals neither true nor false, so a state not yet sent on this
        // connection is published even when the alarm is not raised.
        if (alarmsSent_[i] == raised) {
            continue;
        }
        const platform::Message message{settings_.topics.alarmState(alarmMqttId(rules[i].name)),
                                        raised ? kAlarmOn : kAlarmOff, true};
        if (publisher_.publish(message)) {
            alarmsSent_[i] = raised;
        }
    }
}

// Six sensors, the clock and one config for each alarm rule: two rules make nine messages.
void MeterPublication::publishDiscovery() {
    for (const platform::Message& config : discoveryConfigs(settings_.topics)) {
        publisher_.publish(config);
    }
    publisher_.publish(clockEventConfig(settings_.topics));
    for (const history::AlarmRule& rule : alarms_.rules()) {
        publisher_.publish(alarmConfig(settings_.topics, rule));
    }
}

void MeterPublication::setLinkStatus(std::string status) {
    // Listeners hear only of a real change, and the new text is stored before they are notified,
    // so linkStatus() already returns it to them.
    if (status == linkStatus_) {
        return;
    }
    linkStatus_ = std::move(status);
    changed.notify();
}

}  // namespace pemvora::publish
