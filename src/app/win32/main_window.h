#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "history/alarm_rules.h"
#include "history/log_status.h"
#include "platform/notifier.h"
#include "platform/win32/control_views.h"
#include "platform/win32/fonts.h"
#include "platform/win32/gdi_object.h"

namespace pemvora::platform::win32 {
class ChartWidget;
}  // namespace pemvora::platform::win32

namespace pemvora::app::win32 {

// The first id of the children: a row's control id is this plus its index in windowControls(),
// so the ids say the table's order (the z-order, topmost first).
inline constexpr int kFirstControlId = 1000;

// The main window cannot be made: there is no display for it (wine without an X display).
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window as drawn, built from windowControls() over a MainForm with native controls:
// every control at its place, in its z-order, with its font and colours (WM_CTLCOLORSTATIC and
// WM_CTLCOLOREDIT), bound both ways to its model control; the window fixed in size and centred
// on the screen, with the dialog keyboard: Tab and Shift+Tab in the table's tab order, arrow keys
// within the radio group, Esc closes, Enter presses nothing. Timers and the serial port have no
// window. The form must outlive the window.
// On a screen of another DPI than the table's 96 every rectangle, font and the chart are scaled
// by dpi / 96; moved to a monitor of another DPI (WM_DPICHANGED) the window takes the rectangle
// the system suggests and lays its controls out afresh at the new DPI.
class MainWindow {
public:
    // Throws NoDisplayError without a display, std::runtime_error when the window class cannot
    // be registered or the window not be made.
    explicit MainWindow(MainForm& form);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }
    // The DPI the window is laid out at.
    [[nodiscard]] int dpi() const { return dpi_; }
    // The outer size of the window at `dpi`, frame and caption included (right, bottom).
    static SIZE outerSize(int dpi);
    // The child of a row, or nullptr for the timers and the port.
    [[nodiscard]] HWND control(std::string_view name) const;
    // The view of 曲线图控件1.
    [[nodiscard]] platform::win32::ChartWidget& chart() const { return *chart_; }

    // The sources of the window's tips and red states (see WindowTexts, which words them): the
    // full path of the daily log in use, for 记录数据选择框's tip;
    void setLogPathDescriber(std::function<std::string()> logPath);
    // what became of the daily log's lines: while lines are lost, the record box's caption is
    // red and its tip says why. The status must outlive the window;
    void setLogStatus(history::LogStatus& status);
    // the broker link's status, for the lamp's tip; empty when nothing is published.
    void setLinkDescriber(std::function<std::string()> describe);
    // the alarms watched on the readings, for the lamp's tip. They must outlive the window.
    void setAlarms(const history::Alarms& alarms) { texts_.setAlarms(alarms); }
    // Runs before the window goes: the close box, Alt+F4, Esc.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // Handles the keyboard of the window for one message of the loop: true when taken. Any key
    // or button first hides the chart's point tip.
    bool handleKey(MSG& message);

    // Runs the message loop until the window is gone; returns the WM_QUIT's code.
    static int runMessageLoop(MainWindow& window);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControl(const ControlLayout& layout, int id);
    // Where a row's child goes at the window's DPI, and the font it shows.
    struct Placement {
        Rect rect;  // the child's window rectangle in the client
        HFONT font;
    };
    Placement placement(const ControlLayout& layout);
    // Sets a closed drop-down list's height, which the system derives from its item height.
    static void fitComboBox(HWND box, int height);
    // At the new DPI: the window at the suggested place, every child placed and its font set.
    void changeDpi(int dpi, const RECT& suggested);
    // The colours of a child for WM_CTLCOLOR*: its brush, or nullptr for the system's.
    HBRUSH colour(HWND child, HDC dc);
    void moveFocus(bool backwards);
    void updateRecordBox();
    void addTip(HWND control);
    [[nodiscard]] std::string tipText(HWND control) const;

    MainForm& form_;
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    int dpi_ = 0;
    platform::win32::FontSet fonts_;
    platform::win32::Brush white_;
    std::map<HWND, const ControlLayout*> rows_;
    std::map<std::string, HWND, std::less<>> byName_;
    std::map<HWND, std::unique_ptr<platform::win32::ControlView>> views_;
    WindowTexts texts_;
    platform::Notifier::Subscription logSubscription_;
    std::wstring tipBuffer_;  // the text of the tip on screen
    std::function<void()> onClose_;
    std::unique_ptr<platform::win32::ChartWidget> chart_;
};

}  // namespace pemvora::app::win32
