#pragma once

#include <string>
#include <vector>

#include "platform/publisher.h"

namespace pemvora::testing {

// A broker connection under the test's control: it keeps what it was handed while `connected`,
// and refuses everything otherwise.
class FakePublisher final : public platform::Publisher {
public:
    bool publish(const platform::Message& message) override {
        if (!connected) {
            return false;
        }
        sent.push_back(message);
        return true;
    }

    // The messages sent to `topic`, oldest first.
    [[nodiscard]] std::vector<platform::Message> on(const std::string& topic) const {
        std::vector<platform::Message> found;
        for (const platform::Message& message : sent) {
            if (message.topic == topic) {
                found.push_back(message);
            }
        }
        return found;
    }

    bool connected = false;
    std::vector<platform::Message> sent;
};

}  // namespace pemvora::testing
