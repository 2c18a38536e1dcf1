/*
 * Collects and checks what a broker connection needs before anything connects, and returns the
 * first problem found as text. The values are gathered in a local copy, so a failure leaves the
 * caller's setup untouched.
 */
#include "app/publishing_setup.h"

#include <cstdio>
#include <memory>

#include "platform/secret_file.h"

namespace pemvora::app {

std::string preparePublishing(const publish::MqttOptions& options, const char* environmentPassword,
                              const std::string& hostName, PublishingSetup& setup) {
    PublishingSetup prepared{options, {}, hostName};
    // A named password file rules out the environment: if it cannot be read, that is an error and
    // not a reason to try the other source.
    if (!options.passwordFile.empty()) {
        std::string why;
        const auto password = platform::readSecretFile(options.passwordFile, why);
        if (!password) {
            return "the password file " + options.passwordFile + " cannot be used: " + why;
        }
        prepared.password = *password;
    } else if (environmentPassword != nullptr) {
        prepared.password = environmentPassword;
    }
    if (!prepared.password.empty() && options.broker.user.empty()) {
        return "a password needs a user name in the broker URL: mqtt://USER@host";
    }
    if (!options.caFile.empty()) {
        if (!options.broker.tls) {
            return "a CA file needs an mqtts:// broker URL";
        }
        // Opened just to learn whether it can be read; the pointer closes it on leaving the block
        // and skips fclose() when the open failed.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(options.caFile.c_str(), "rb"), &std::fclose);
        if (!file) {
            return "the CA file " + options.caFile + " cannot be read";
        }
    }
    setup = std::move(prepared);
    return {};
}

}  // namespace pemvora::app
