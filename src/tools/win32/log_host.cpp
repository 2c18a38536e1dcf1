#include <windows.h>

#include <atomic>

#include "app/win32/win32_binding.h"
#include "platform/win32/event_loop.h"
#include "tools/log_host.h"

namespace pemvora::tools {
namespace {

// The loop that a console control event (Ctrl-C, Ctrl-Break, the console closing, the user
// logging off) ends. Windows runs the handler on a thread of its own.
std::atomic<platform::win32::EventLoop*> stoppableLoop{nullptr};

std::atomic<bool> stopAsked{false};

BOOL WINAPI onConsoleControl(DWORD /*event*/) {
    if (platform::win32::EventLoop* loop = stoppableLoop.load()) {
        stopAsked = true;
        loop->quit();
        return TRUE;
    }
    return FALSE;  // before the run or after it: the default, which ends the process
}

class Win32LogHost final : public LogHost {
public:
    Win32LogHost() : binding_(loop_) {
        stopAsked = false;
        stoppableLoop = &loop_;
        ::SetConsoleCtrlHandler(&onConsoleControl, TRUE);
    }
    ~Win32LogHost() override {
        ::SetConsoleCtrlHandler(&onConsoleControl, FALSE);
        stoppableLoop = nullptr;
    }

    app::MonitorBinding& binding() override { return binding_; }

    void runUntilStopped(std::optional<int> endMs) override {
        std::uintptr_t end = 0;
        if (endMs) {
            end = loop_.startTimer(*endMs, [this] { loop_.quit(); });
        }
        loop_.run();
        if (end != 0) {
            loop_.stopTimer(end);
        }
    }

    void stop() override { loop_.quit(); }

    [[nodiscard]] bool stopWasAsked() const override { return stopAsked.load(); }

private:
    platform::win32::EventLoop loop_;
    app::win32::Win32Binding binding_;
};

}  // namespace

std::unique_ptr<LogHost> makeLogHost() {
    return std::make_unique<Win32LogHost>();
}

const LogHostFacts& logHostFacts() {
    static const LogHostFacts facts{false,
                                    false,
                                    "COM7, or a virtual port's name such as CNCA0",
                                    "Documents\\Pemvora",
                                    "Ctrl-C or Ctrl-Break",
                                    "%APPDATA%\\pemvora\\pemvora.conf"};
    return facts;
}

std::string logHostName() {
    return {};
}

}  // namespace pemvora::tools
