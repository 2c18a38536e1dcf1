/*
 * Drives platform timers with WM_TIMER messages. A Win32TimerDriver enters itself in the set of
 * its TimerWindow and uses its own address as the Windows timer id; the window procedure turns the
 * id back into a pointer and ticks the timer. The window must outlive its drivers, whose
 * destructors use its handle and set.
 */
#include "app/win32/timer_driver.h"

#include <stdexcept>

namespace pemvora::app::win32 {
namespace {

constexpr const wchar_t* kClassName = L"PemvoraTimers";

}  // namespace

TimerWindow::TimerWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TimerWindow::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    // Registered once per process; a second binding finds the class there.
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the window class of the timers");
    }
    window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    if (window_ == nullptr) {
        throw std::runtime_error("cannot create the window of the timers");
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TimerWindow::~TimerWindow() {
    ::DestroyWindow(window_);
}

LRESULT CALLBACK TimerWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // Null until the constructor has stored the pointer, which it can do only after
        // CreateWindowExW has returned.
        const auto* self =
            reinterpret_cast<const TimerWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // KillTimer does not take back messages already posted, so the pointer is looked up in the
        // set before it is followed.
        const auto* driver = reinterpret_cast<const Win32TimerDriver*>(wParam);
        if (self != nullptr && self->drivers_.contains(driver)) {
            driver->timer_.tick();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

Win32TimerDriver::Win32TimerDriver(TimerWindow& window, platform::Timer& timer)
    : window_(window), timer_(timer) {
    window_.drivers_.insert(this);
    restarted_ = timer_.restarted.subscribe([this] { restart(); });
    // Starts a timer that already has a period, without waiting for its next restart.
    restart();
}

Win32TimerDriver::~Win32TimerDriver() {
    ::KillTimer(window_.handle(), id());
    window_.drivers_.erase(this);
}

void Win32TimerDriver::restart() {
    ::KillTimer(window_.handle(), id());
    // The old timer is gone by now, so a period of 0 leaves it stopped.
    if (timer_.period() > 0) {
        ::SetTimer(window_.handle(), id(), static_cast<UINT>(timer_.period()), nullptr);
    }
}

}  // namespace pemvora::app::win32
