#include "platform/win32/event_loop.h"

#include <algorithm>
#include <utility>

namespace pemvora::platform::win32 {

namespace {

// Wakes the loop for the tasks posted from other threads.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr int kShortestPeriodMs = USER_TIMER_MINIMUM;
constexpr const wchar_t* kClassName = L"PemvoraEventLoop";

void registerClass(WNDPROC receive) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = receive;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);  // fails harmlessly when a loop registered it before
}

}  // namespace

EventLoop::EventLoop() : EventLoop([] { return std::chrono::steady_clock::now(); }) {}

EventLoop::EventLoop(Clock now) : now_(std::move(now)) {
    registerClass(&EventLoop::receive);
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    // Messages before this one (the window's creation) go to the default handling.
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

EventLoop::~EventLoop() {
    for (const auto& [id, timer] : timers_) {
        ::KillTimer(window_, id);
    }
    ::DestroyWindow(window_);
}

LRESULT CALLBACK EventLoop::receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<EventLoop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop != nullptr) {
        if (message == kRunPosted) {
            loop->runPosted();
            return 0;
        }
        if (message == WM_TIMER) {
            loop->tick(wParam);
            return 0;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void EventLoop::post(std::function<void()> task) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(task));
        wake = !std::exchange(wakeQueued_, true);
    }
    // One wake-up message stands for every task queued until it is handled.
    if (wake) {
        ::PostMessageW(window_, kRunPosted, 0, 0);
    }
}

void EventLoop::runPosted() {
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(posted_);
        wakeQueued_ = false;
    }
    for (const std::function<void()>& task : tasks) {
        task();
    }
}

void EventLoop::run() {
    MSG message{};
    while (!quitting_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    quitting_ = false;
}

void EventLoop::quit() {
    // The task runs inside run()'s own dispatch, which looks at the flag right after it. No
    // WM_QUIT: one left unread would end the next loop of this thread at once.
    post([this] { quitting_ = true; });
}

std::uintptr_t EventLoop::startTimer(int periodMs, std::function<void()> onTick) {
    const std::uintptr_t id = nextTimer_++;
    const auto period = std::chrono::milliseconds(std::max(periodMs, kShortestPeriodMs));
    Scheduled timer{period, now_() + period,
                    std::make_shared<std::function<void()>>(std::move(onTick))};
    arm(id, timer);
    timers_.emplace(id, std::move(timer));
    return id;
}

void EventLoop::stopTimer(std::uintptr_t id) {
    if (timers_.erase(id) > 0) {
        ::KillTimer(window_, id);
    }
}

std::optional<EventLoop::TimePoint> EventLoop::nextDue() const {
    std::optional<TimePoint> earliest;
    for (const auto& [id, timer] : timers_) {
        if (!earliest || timer.due < *earliest) {
            earliest = timer.due;
        }
    }
    return earliest;
}

void EventLoop::arm(std::uintptr_t id, const Scheduled& timer) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now_());
    const auto ms = static_cast<UINT>(std::max<std::int64_t>(wait.count(), kShortestPeriodMs));
    ::SetTimer(window_, id, ms, nullptr);  // the same id replaces the timer's last arming
}

void EventLoop::tick(std::uintptr_t id) {
    if (timers_.count(id) == 0) {
        ::KillTimer(window_, id);
        return;
    }
    // Every timer that is due runs now, the earliest due first, whichever woke the loop: so
    // that timers due together tick in the order of their due times, as Qt's do, though
    // Windows may post their WM_TIMERs in one clock tick in any order.
    for (;;) {
        const TimePoint now = now_();
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (next == timers_.end() || it->second.due < next->second.due) {
                next = it;
            }
        }
        // Windows rounds a timer to its clock's ticks: up to a millisecond early counts as due.
        if (next == timers_.end() || next->second.due > now + std::chrono::milliseconds(1)) {
            break;
        }
        Scheduled& timer = next->second;
        // The next tick is due one period after this one was. This one stands for those that
        // fell due while it was late, and the next comes at the phase's first time after now.
        timer.due += timer.period;
        if (timer.due <= now) {
            timer.due += ((now - timer.due) / timer.period + 1) * timer.period;
        }
        arm(next->first, timer);
        // The handler may stop or restart its own timer: it runs on its own copy.
        const std::shared_ptr<std::function<void()>> onTick = timer.onTick;
        (*onTick)();
    }
    if (const auto woke = timers_.find(id); woke != timers_.end()) {
        arm(id, woke->second);  // woken early: wait for its due time
    }
}

Win32TimerDriver::Win32TimerDriver(EventLoop& loop, Timer& timer)
    : loop_(loop), timer_(timer), subscription_(timer.restarted.subscribe([this] { follow(); })) {
    follow();
}

Win32TimerDriver::~Win32TimerDriver() {
    if (id_ != 0) {
        loop_.stopTimer(id_);
    }
}

void Win32TimerDriver::follow() {
    if (id_ != 0) {
        loop_.stopTimer(id_);
        id_ = 0;
    }
    // A restart starts a full new period from now, also from within the timer's own tick.
    if (timer_.period() > 0) {
        id_ = loop_.startTimer(timer_.period(), [this] { timer_.tick(); });
    }
}

}  // namespace pemvora::platform::win32
