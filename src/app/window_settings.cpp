/*
 * Gathers the window's choices from the parsed settings, one section after another. No problem
 * ends the pass early: each is stored as text beside the choices, and the sections after it are
 * still read.
 */
#include "app/window_settings.h"

#include "platform/text_ops.h"

namespace pemvora::app {
namespace {

// The condition of [test] `key`, when set and good; a bad one goes into `problems`.
std::optional<history::ReadingCondition> testCondition(const platform::Settings& settings,
                                                       const char* key,
                                                       std::vector<std::string>& problems) {
    const std::optional<std::string> text = settings.value("test", key);
    if (!text) {
        return std::nullopt;
    }
    history::ConditionError error;
    std::optional<history::ReadingCondition> condition =
        history::parseReadingCondition(*text, error);
    // A key that is not set has already returned without a problem, so only a value that is
    // present and does not parse is reported. The empty optional returned then leaves that
    // condition unset.
    if (!condition) {
        problems.push_back("[test] " + std::string(key) + " '" + *text + "': " + error.text());
    }
    return condition;
}

}  // namespace

WindowSettings windowSettingsFrom(const platform::Settings& settings) {
    WindowSettings wanted;
    wanted.port = meter::portOptionsFromSettings(settings, wanted.portProblem);
    wanted.mqtt = publish::mqttOptionsFromSettings(settings, wanted.mqttProblem);
    wanted.startWhen = testCondition(settings, "start-when", wanted.testProblems);
    wanted.stopWhen = testCondition(settings, "stop-when", wanted.testProblems);
    if (const std::optional<std::string> resume = settings.value("test", "resume")) {
        const std::optional<bool> on = platform::settingToBool(*resume);
        // This tests whether the text parsed, not which way it was set: a parsed false is stored
        // without a problem, while unparsed text leaves resume at its default, false.
        if (on) {
            wanted.resume = *on;
        } else {
            wanted.testProblems.push_back("[test] resume must be true or false, not " +
                                          platform::quotedValue(*resume));
        }
    }
    return wanted;
}

}  // namespace pemvora::app
