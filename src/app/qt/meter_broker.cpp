/*
 * Ties the port to a broker client: the first open runs start(), which builds the client, then the
 * publication over it, and hands the publication to the monitor. Link events go from the client to
 * the publication, whose changes are passed on as this object's own. Until then status() answers
 * from the options alone.
 */
#include "app/qt/meter_broker.h"

#include <utility>

namespace pemvora::app::qt {

MeterBroker::MeterBroker(Monitor& monitor, const platform::Clock& clock, PublishingSetup setup)
    : monitor_(monitor), clock_(clock), setup_(std::move(setup)) {
    portSubscription_ = monitor_.form.端口1.changed.subscribe([this] {
        // A null client_ marks the first open; later changes of the port build no second one.
        if (!client_ && monitor_.form.端口1.isOpen()) {
            start();
        }
    });
    // A port that is already open may raise no further change to start on.
    if (monitor_.form.端口1.isOpen()) {
        start();
    }
}

MeterBroker::~MeterBroker() {
    monitor_.setPublication(nullptr);
    statusSubscription_.reset();
    // The client goes before the publication, so that a link event raised while it closes still
    // finds publication_; the members' own reverse order would free the publication first.
    client_.reset();
    publication_.reset();
}

std::string MeterBroker::status() const {
    if (publication_) {
        return publication_->linkStatus();
    }
    return "publishing to " + setup_.options.broker.text() + " once the port opens";
}

void MeterBroker::start() {
    const publish::MqttOptions& options = setup_.options;
    const publish::Topics topics{
        options.id.empty()
            ? publish::defaultMqttId(setup_.hostName, monitor_.form.端口1.portNumber())
            : options.id,
        options.discoveryPrefix};
    client_ = std::make_unique<platform::mqtt::MosquittoPublisher>(
        platform::mqtt::BrokerConnection{
            .host = options.broker.host,
            .port = options.broker.port,
            .tls = options.broker.tls,
            .caFile = options.caFile,
            .user = options.broker.user,
            .password = setup_.password,
            .clientId = "pemvora-" + topics.id,
            .will = publish::MeterPublication::availabilityWill(topics)},
        [this](const platform::LinkEvent& event) {
            // Null until the client is constructed, so an event that early is dropped.
            if (publication_) {
                publication_->onLink(event);
            }
        });
    publication_ = std::make_unique<publish::MeterPublication>(
        monitor_.publicationControls(), clock_, *client_,
        publish::PublicationSettings{topics, options.discovery, options.broker.text()});
    statusSubscription_ = publication_->changed.subscribe([this] { changed.notify(); });
    monitor_.setPublication(publication_.get());
    changed.notify();
}

}  // namespace pemvora::app::qt
