#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "history/alarm_rules.h"
#include "history/log_status.h"
#include "platform/color.h"

namespace pemvora::app {

// The texts and states that the main window derives from the program's state, decided once for
// every window: the tips of the record box, the lamp and the port list, and the colour each
// control's text is drawn in now. A window asks each time it shows a tip or paints a control
// and shows what it is told. Each source may be left unset: it then gives nothing. The form,
// and the log status once set, must outlive the texts.
class WindowTexts {
public:
    explicit WindowTexts(const MainForm& form) : form_(form) {}

    // The full path of the daily log in use, asked each time (the name changes with the date).
    void setLogPath(std::function<std::string()> logPath) { logPath_ = std::move(logPath); }
    // What became of the daily log's lines.
    void setLogStatus(const history::LogStatus& status) { logStatus_ = &status; }
    // The broker link as a line for people; empty when nothing is published.
    void setLink(std::function<std::string()> link) { link_ = std::move(link); }
    // The alarms watched on the readings; they must outlive the texts.
    void setAlarms(const history::Alarms& alarms) { alarms_ = &alarms; }
    // The device that port number n reaches now, or what is missing.
    void setPortDescriber(std::function<std::string(int portNumber)> describe) {
        describePort_ = std::move(describe);
    }

    // The tip of a control now; empty for none.
    // 记录数据选择框: the daily log's path; while lines are lost, since when and why, then the
    // path on a line of its own.
    // 外形框1 (the lamp, red while the port has failed): why the last open failed or the open
    // port was lost, while it has failed; then "MQTT: " and the broker link, when there is one,
    // on a line of its own; then a line for each alarm raised now, in the rules' order: "alarm
    // overcharge raised at 14:30:05: 14.612 V" (alarmRaisedLine).
    // 串口号: the tip of the item it shows (portItemTip).
    [[nodiscard]] std::string tip(const FormMember& control) const;

    // The tip of the port list's item `index` (its port number n): "COM<n>: " and the device
    // that port reaches; empty without a describer or past the last item.
    [[nodiscard]] std::string portItemTip(std::size_t index) const;

    // Whether lines of the daily log are being lost, which the record box shows in red.
    [[nodiscard]] bool losingLines() const;

    // The colour of a control's text now: the table's, and red for the record box while lines
    // are lost; none for the system's text colour.
    [[nodiscard]] std::optional<platform::Color> textColor(const ControlLayout& layout) const;

private:
    [[nodiscard]] std::string recordBoxTip() const;
    [[nodiscard]] std::string lampTip() const;

    const MainForm& form_;
    std::function<std::string()> logPath_;
    const history::LogStatus* logStatus_ = nullptr;
    const history::Alarms* alarms_ = nullptr;
    std::function<std::string()> link_;
    std::function<std::string(int)> describePort_;
};

// What the window tells of an alarm's raise beyond itself: the summary and body of a desktop
// notification (plain text, no markup characters in the body), and the sound played with it.
struct AlarmNotice {
    std::string summary;  // "Alarm overcharge raised"
    std::string body;     // "14.612 V at 14:30:05": the reading raised by, and the local time
    // The warning sound, by its freedesktop sound theme event name ("dialog-warning"): the Linux
    // desktop plays it from its sound theme, Windows plays its own warning sound (Exclamation).
    std::string sound;
};

// The sound of an alarm's raise: a warning, as the warning dialogs' (not "alarm-clock-elapsed",
// which is a timer's end, nor "bell", a terminal's beep).
inline constexpr const char* kAlarmSound = "dialog-warning";

AlarmNotice alarmNotice(const history::AlarmRule& rule, const history::AlarmEvent& raise);

// "alarm NAME raised at HH:MM:SS: " and the reading it was raised by (alarmReadingText), the
// time the local time of the raise.
std::string alarmRaisedLine(const history::AlarmRule& rule, const history::AlarmEvent& raise);

}  // namespace pemvora::app
