#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace pemvora::platform {

// The callbacks a control raises when one of its properties changes, so that a view can repaint.
// A subscriber keeps the Subscription it gets; destroying it unsubscribes, and it stays safe to
// destroy after the control itself is gone.
class Notifier {
    struct Slots {
        std::map<int, std::function<void()>> callbacks;
        int nextId = 0;
    };

public:
    using Callback = std::function<void()>;

    class Subscription {
    public:
        Subscription() = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        Subscription(Subscription&& other) noexcept
            : slots_(std::move(other.slots_)), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                slots_ = std::move(other.slots_);
                id_ = other.id_;
            }
            return *this;
        }
        ~Subscription() { reset(); }

        void reset() {
            if (auto slots = slots_.lock()) {
                slots->callbacks.erase(id_);
            }
            slots_.reset();
        }

    private:
        friend class Notifier;
        Subscription(std::weak_ptr<Slots> slots, int id) : slots_(std::move(slots)), id_(id) {}
        std::weak_ptr<Slots> slots_;
        int id_ = 0;
    };

    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    [[nodiscard]] Subscription subscribe(Callback callback) {
        const int id = slots_->nextId++;
        slots_->callbacks.emplace(id, std::move(callback));
        return Subscription(slots_, id);
    }

    // Calls every subscriber; a subscriber may unsubscribe itself or others meanwhile. A control
    // without subscribers (a box no view shows, in the tools) costs one test.
    void notify() const {
        if (!slots_->callbacks.empty()) {
            notifyAll();
        }
    }

private:
    void notifyAll() const {
        if (slots_->callbacks.size() == 1) {
            // A copy, so the subscriber may unsubscribe itself; no list to allocate.
            const Callback only = slots_->callbacks.begin()->second;
            only();
            return;
        }
        std::vector<Callback> snapshot;
        snapshot.reserve(slots_->callbacks.size());
        for (const auto& entry : slots_->callbacks) {
            snapshot.push_back(entry.second);
        }
        for (const auto& callback : snapshot) {
            callback();
        }
    }

    std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace pemvora::platform
