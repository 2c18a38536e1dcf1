/*
 * Turns the window's parsed settings into a RunPlan, where a section that failed to parse costs
 * one warning and its own feature.
 */
#include "app/run_plan.h"

namespace pemvora::app {

RunPlan windowRunPlan(const WindowSettings& settings, const char* environmentPassword,
                      const std::string& hostName, std::vector<std::string>& warnings) {
    RunPlan plan;
    if (!settings.portProblem.empty()) {
        warnings.push_back(settings.portProblem + "; a lost port stays closed");
    }
    plan.reconnect = settings.port.reconnect;
    for (const std::string& problem : settings.testProblems) {
        warnings.push_back(problem + "; the clock goes without it");
    }
    plan.resume = settings.resume;
    plan.startWhen = settings.startWhen;
    plan.stopWhen = settings.stopWhen;
    // A problem found while parsing comes first; preparePublishing runs only without one, and its
    // own problem then takes the same way out.
    std::string problem = settings.mqttProblem;
    PublishingSetup setup;
    if (settings.mqtt && problem.empty()) {
        problem = preparePublishing(*settings.mqtt, environmentPassword, hostName, setup);
    }
    // The warning copies the text before the move empties `problem`; returning here leaves
    // `publishing` unset.
    if (!problem.empty()) {
        warnings.push_back(problem + "; publishing nothing");
        plan.publishingProblem = std::move(problem);
        return plan;
    }
    if (settings.mqtt) {
        plan.publishing = std::move(setup);
    }
    return plan;
}

}  // namespace pemvora::app
