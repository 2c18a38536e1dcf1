/*
 * Puts together tips, text colours and alarm wording from the form, the log status, the alarms and
 * the callbacks. Nothing is cached, so each call tells the state at that moment, and a source that
 * was not set adds nothing. The lamp's tip and the alarm notice word a reading through the same
 * history function.
 */
#include "app/window_texts.h"

#include "platform/clock.h"
#include "platform/number_text.h"

namespace pemvora::app {
namespace {

// `first`, then `second` on a line of its own; either alone when the other is empty.
std::string lines(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) {
        return first + second;
    }
    return first + "\n" + second;
}

}  // namespace

std::string WindowTexts::tip(const FormMember& control) const {
    // Variants are equal only when they hold the same control type and the same member pointer, so
    // members of different kinds never match.
    if (control == FormMember{&MainForm::记录数据选择框}) {
        return recordBoxTip();
    }
    if (control == FormMember{&MainForm::外形框1}) {
        return lampTip();
    }
    if (control == FormMember{&MainForm::串口号}) {
        return portItemTip(form_.串口号.selectedIndex());
    }
    return {};
}

std::string WindowTexts::portItemTip(std::size_t index) const {
    const auto& items = form_.串口号.items();
    // The index is checked before the item is read, so an empty list gives no tip. Item "3" yields
    // "COM3: " and what describePort_ says of 3.
    if (!describePort_ || index >= items.size()) {
        return {};
    }
    const std::string& item = items[index];
    return "COM" + item + ": " + describePort_(platform::textToInt(item));
}

bool WindowTexts::losingLines() const {
    return logStatus_ != nullptr && logStatus_->losing();
}

std::optional<platform::Color> WindowTexts::textColor(const ControlLayout& layout) const {
    if (layout.member == FormMember{&MainForm::记录数据选择框} && losingLines()) {
        return platform::kRed;
    }
    return layout.textColor;
}

std::string WindowTexts::recordBoxTip() const {
    const std::string path = logPath_ ? logPath_() : std::string();
    // losingLines is false while logStatus_ is null, so the pointer is followed only once it is
    // set.
    return losingLines() ? lines(logStatus_->lossText(), path) : path;
}

std::string WindowTexts::lampTip() const {
    const bool failed = form_.端口1.state() == platform::SerialPort::State::Failed;
    const std::string link = link_ ? link_() : std::string();
    // The prefix is added only to a link that has text; otherwise a bare "MQTT: " would show.
    std::string tip = lines(failed ? form_.端口1.failureReason() : std::string(),
                            link.empty() ? std::string() : "MQTT: " + link);
    if (alarms_ != nullptr) {
        for (std::size_t i = 0; i < alarms_->rules().size(); ++i) {
            // Rules, records and last raises share one index per alarm, and a last raise is read
            // only while its alarm is raised.
            if (alarms_->records()[i].raised) {
                tip = lines(tip, alarmRaisedLine(alarms_->rules()[i], alarms_->lastRaises()[i]));
            }
        }
    }
    return tip;
}

AlarmNotice alarmNotice(const history::AlarmRule& rule, const history::AlarmEvent& raise) {
    return {.summary = "Alarm " + rule.name + " raised",
            .body = history::alarmReadingText(rule, raise) + " at " +
                    platform::isoClock(raise.at.hour, raise.at.minute, raise.at.second),
            .sound = kAlarmSound};
}

std::string alarmRaisedLine(const history::AlarmRule& rule, const history::AlarmEvent& raise) {
    return "alarm " + rule.name + " raised at " +
           platform::isoClock(raise.at.hour, raise.at.minute, raise.at.second) + ": " +
           history::alarmReadingText(rule, raise);
}

}  // namespace pemvora::app
