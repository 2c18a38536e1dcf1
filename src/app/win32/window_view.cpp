#include "app/win32/window_view.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {

void WindowView::load(MonitorRun& run) {
    run_ = &run;
    window_.emplace(run.monitor().form);
    window_->setLogPathDescriber([this] { return run_->dailyLogPath(); });
    window_->setLogStatus(run.monitor().logStatus);
    // Asked each time the lamp's tip shows: no refresh is needed when the link or the alarms
    // change.
    window_->setLinkDescriber([this] { return run_->publishingStatus(); });
    window_->setAlarms(run.monitor().alarms());
    // Closing (close box, system menu, Alt+F4, Esc) stops the timers and the port at once, so
    // that nothing queued behind the close (a tick, a byte, a log line) runs.
    window_->setOnClose([this] {
        if (beforeClose_) {
            beforeClose_();
        }
        removeIcon();
        run_->shutDown();
    });
}

void WindowView::show() {
    ::ShowWindow(window_->handle(), SW_SHOWNORMAL);
    ::UpdateWindow(window_->handle());
    ::SetForegroundWindow(window_->handle());
}

namespace {

// The window's one icon in the notification area.
constexpr UINT kNoticeIconId = 1;

// `text` into `field`, cut to fit with its terminating zero.
template <std::size_t N>
void copyInto(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = platform::win32::widen(text);
    const std::size_t length = std::min(wide.size(), N - 1);
    std::wmemcpy(field, wide.data(), length);
    field[length] = L'\0';
}

}  // namespace

WindowView::~WindowView() {
    removeIcon();
}

void WindowView::removeIcon() {
    if (!iconAdded_) {
        return;
    }
    iconAdded_ = false;
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_->handle();
    icon.uID = kNoticeIconId;
    ::Shell_NotifyIconW(NIM_DELETE, &icon);
}

bool WindowView::showBalloon(const AlarmNotice& notice) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_->handle();
    icon.uID = kNoticeIconId;
    if (!iconAdded_) {
        icon.uFlags = NIF_ICON | NIF_TIP;
        icon.hIcon = reinterpret_cast<HICON>(::GetClassLongPtrW(window_->handle(), GCLP_HICONSM));
        copyInto(icon.szTip, std::string(kWindowTitle));
        iconAdded_ = ::Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
        if (!iconAdded_) {
            return false;
        }
    }
    icon.uFlags = NIF_INFO;
    icon.dwInfoFlags = NIIF_WARNING;
    copyInto(icon.szInfoTitle, notice.summary);
    copyInto(icon.szInfo, notice.body);
    return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

void WindowView::alarmRaised(const AlarmNotice& notice) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window_->handle();
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
    if (attentionTrace_) {
        attentionTrace_("attention\t" + notice.summary + "\t" + notice.body);
    }
    const bool shown = showBalloon(notice);
    if (attentionTrace_) {
        attentionTrace_(std::string("balloon\t") + (shown ? "shown" : "refused"));
    }
    if (notice.sound.empty()) {
        return;
    }
    // The notice's warning sound is the system's own (the Exclamation of the sound scheme),
    // played without waiting for it; a beep when the scheme has none or cannot play it.
    const bool played = ::PlaySoundW(reinterpret_cast<LPCWSTR>(SND_ALIAS_SYSTEMEXCLAMATION),
                                     nullptr, SND_ALIAS_ID | SND_ASYNC | SND_NODEFAULT) != FALSE;
    if (!played) {
        ::MessageBeep(MB_ICONWARNING);
    }
    if (attentionTrace_) {
        attentionTrace_(std::string("sound\texclamation") + (played ? "" : "\tbeep"));
    }
}

}  // namespace pemvora::app::win32
