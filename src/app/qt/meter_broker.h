#pragma once

#include <memory>
#include <string>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/mqtt/mosquitto_publisher.h"
#include "platform/notifier.h"
#include "publish/meter_publication.h"
#include "publish/mqtt_options.h"

namespace pemvora::app::qt {

// What publishing needs besides the form: the user's options and what was read for them.
struct PublishingSetup {
    publish::MqttOptions options;
    std::string password;  // empty: none
    std::string hostName;  // for the default id
};

// The monitor's publication on a broker. The connection starts at the first open of the port,
// so that the default id (host name and port, "benchpc-com3") names the port read; it keeps
// that id for the life of the program. Destroying it sends what is queued and says goodbye;
// the port must be closed first, so that the last availability says offline.
class MeterBroker {
public:
    MeterBroker(Monitor& monitor, const platform::Clock& clock, PublishingSetup setup);
    ~MeterBroker();
    MeterBroker(const MeterBroker&) = delete;
    MeterBroker& operator=(const MeterBroker&) = delete;

    // The link as a line for people, as MeterPublication::linkStatus() words it; before the
    // first open of the port: "publishing to <broker> once the port opens".
    [[nodiscard]] std::string status() const;
    // Raised when status() changes.
    platform::Notifier changed;

private:
    void start();

    Monitor& monitor_;
    const platform::Clock& clock_;
    PublishingSetup setup_;
    platform::Notifier::Subscription portSubscription_;
    std::unique_ptr<platform::mqtt::MosquittoPublisher> client_;
    std::unique_ptr<publish::MeterPublication> publication_;
    platform::Notifier::Subscription statusSubscription_;
};

}  // namespace pemvora::app::qt
