/*
 * Writes a clock event as JSON in two steps: eventJson begins the object with the fields that
 * starts and stops share, and clockEventJson closes it, for a stop after adding the reason and the
 * run's figures.
 */
#include "publish/clock_event_message.h"

#include <optional>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "publish/json_text.h"
#include "publish/topics.h"

namespace pemvora::publish {
namespace {

std::string numberOrNull(const std::optional<double>& value) {
    return value ? platform::doubleToText(*value) : "null";
}

// Leaves the object open: the caller must add the closing brace.
std::string eventJson(const char* type, const std::optional<history::ClockEvent>& event) {
    if (!event) {
        // Without an event both fields are still written, as null, so the message keeps the same
        // keys.
        return "{\"event_type\":" + jsonString(type) + ",\"time\":null,\"seconds\":null";
    }
    return "{\"event_type\":" + jsonString(type) +
           ",\"time\":" + jsonString(platform::isoDateTime(event->at)) +
           ",\"seconds\":" + platform::intToText(event->secondsIntoRun);
}

}  // namespace

std::string clockEventJson(const history::ClockRecord& record, bool started) {
    if (started) {
        return eventJson(kClockStarted, record.latestStart) + "}";
    }
    return eventJson(kClockStopped, record.stopped) +
           ",\"reason\":" + jsonString(record.stopReason) +
           ",\"watt_hours\":" + jsonNumberOrNull(record.wattHours) +
           ",\"amp_hours\":" + jsonNumberOrNull(record.ampHours) +
           ",\"min_voltage\":" + numberOrNull(record.minVolts) +
           ",\"max_current\":" + numberOrNull(record.maxAmps) + "}";
}

}  // namespace pemvora::publish
