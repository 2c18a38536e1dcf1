#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/alarm_rules.h"
#include "history/clock_conditions.h"
#include "history/housekeeping.h"
#include "platform/clock.h"
#include "platform/edit_box.h"
#include "platform/notifier.h"
#include "platform/publisher.h"
#include "platform/serial_port.h"
#include "publish/topics.h"

namespace pemvora::publish {

// The controls the publication reads; it writes none.
struct PublicationControls {
    const platform::SerialPort& 端口1;
    const platform::EditBox& 电压显示框;
    const platform::EditBox& 电流显示框;
    const platform::EditBox& 功率显示框;
    const platform::EditBox& 电阻显示框;
    const platform::EditBox& 瓦时显示框;
    const platform::EditBox& 安时显示框;
    // The elapsed-time clock.
    const platform::EditBox& 天数;
    const platform::EditBox& 小时;
    const platform::EditBox& 分钟;
    const platform::EditBox& 秒数;
};

struct PublicationSettings {
    Topics topics;
    bool discovery = true;  // Home Assistant discovery configs on every connection
    std::string broker;     // the broker's address as the user gave it, for the link status
};

// What the monitor tells a broker about one meter:
// - <base>/state once per tick of 时钟2 while the port is open (stateJson of the boxes);
// - <base>/availability, retained: online while the port is open and the watchdog's verdict is
//   fresh, offline once it is not or the port closes or is lost (and, as the connection's last
//   will, when the program dies: availabilityWill);
// - <base>/event once for each start and stop of the elapsed-time clock, not retained;
// - <base>/alarm/<alarm id>/state for each alarm rule, retained: ON while raised, OFF otherwise,
//   at each raise and clear and on every connection;
// - the discovery configs, retained, on every connection.
// A state that finds no connection is dropped and counted; the count is reported with the
// next connection. The display and the daily log never wait for any of it.
class MeterPublication {
public:
    // `watchdog` is the watchdog's verdict; `alarms` the rules watched and whether each is
    // raised, which must outlive the publication.
    MeterPublication(const PublicationControls& controls, const history::WatchdogGlobals& watchdog,
                     const history::Alarms& alarms, const platform::Clock& clock,
                     platform::Publisher& publisher, PublicationSettings settings);
    MeterPublication(const MeterPublication&) = delete;
    MeterPublication& operator=(const MeterPublication&) = delete;

    // Tick of 时钟2, after the housekeeping tick's watchdog.
    void tick();

    // A change of 端口1's state (opened, closed, lost), after the watchdog heard of it.
    void portChanged() { updateAvailability(); }

    // The elapsed-time clock started (`running`) or stopped, as `record` tells: the event goes
    // out once on <base>/event, not retained; without a connection it waits for the next one
    // (the latest start and stop do).
    void clockChanged(const history::ClockRecord& record, bool running);

    // An alarm raised or cleared (history::Alarms::changed): its state goes out now. One that
    // finds no connection goes out with the next, as every alarm's state does.
    void alarmChanged() { updateAlarms(); }

    // A change of the broker connection.
    void onLink(const platform::LinkEvent& event);

    // The connection as a line for people: "connected to mqtt://127.0.0.1:1883 as
    // pemvora/benchpc-com1", "refused by ...: not authorised", "reconnecting in 4 s".
    [[nodiscard]] const std::string& linkStatus() const { return linkStatus_; }
    // Raised when linkStatus() changes.
    platform::Notifier changed;

    // The message the broker sends for the program when its connection dies.
    [[nodiscard]] static platform::Message availabilityWill(const Topics& topics);

private:
    void updateAvailability();
    // Sends each alarm's state that the broker does not hold yet.
    void updateAlarms();
    void publishDiscovery();
    void setLinkStatus(std::string status);

    PublicationControls controls_;
    const history::WatchdogGlobals& watchdog_;
    const history::Alarms& alarms_;
    const platform::Clock& clock_;
    platform::Publisher& publisher_;
    PublicationSettings settings_;
    std::string linkStatus_;
    bool connected_ = false;
    // The availability the broker holds for us; unknown until sent on this connection.
    bool availabilitySent_ = false;
    bool online_ = false;
    // For each alarm rule, the state the broker holds for it; unknown until sent on this
    // connection.
    std::vector<std::optional<bool>> alarmsSent_;
    std::uint64_t droppedStates_ = 0;
    std::vector<platform::Message> pendingEvents_;
};

}  // namespace pemvora::publish
