#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "history/alarm_rules.h"
#include "history/log_status.h"
#include "platform/notifier.h"

namespace pemvora::app::qt {

// The main window as drawn, built from windowControls() over a MainForm: every control at its
// place, in its z-order, with its font and colours, bound both ways to its model control; the
// window fixed in size, centred on the primary screen, with its tab order and keys (Esc closes,
// Enter presses nothing, an arrow key on a radio button clicks the other one). Timers and the
// serial port have no widget. The form must outlive the window.
class MainWindow : public QWidget {
public:
    explicit MainWindow(MainForm& form, QWidget* parent = nullptr);

    // The widget of a control by its name in the window, or of a member of the form; nullptr
    // for the timers and the port.
    [[nodiscard]] QWidget* control(std::string_view name) const;
    [[nodiscard]] QWidget* control(const FormMember& member) const;

    // Puts `chart` in the place of 曲线图控件1's placeholder: its geometry (left edge 5 px
    // outside the client area), z-order and place in the tab order. The window takes ownership;
    // control("曲线图控件1") returns it from then on.
    void setChartWidget(QWidget* chart);

    // The sources of the window's tips and red states (see WindowTexts, which words them):
    // the device that COM<n> reaches now, for the tooltips of 串口号's items, asked each time
    // the list drops or the tooltip shows;
    void setPortDescriber(std::function<std::string(int portNumber)> describe);
    // the full path of the daily log in use, for 记录数据选择框's tooltip, asked each time the
    // tooltip shows (the name changes with the date);
    void setLogPathDescriber(std::function<std::string()> logPath);
    // what became of the daily log's lines: while lines are lost, the record box's caption is
    // red and its tooltip says why. The status must outlive the window;
    void setLogStatus(history::LogStatus& status);
    // the broker link's status, for the lamp's tooltip; empty when nothing is published. Call
    // refreshLampToolTip() when it changes.
    void setLinkDescriber(std::function<std::string()> describe);
    void refreshLampToolTip() { updateLampToolTip(); }
    // the alarms watched on the readings, for the lamp's tooltip, which follows each raise and
    // clear. The alarms must outlive the window.
    void setAlarms(history::Alarms& alarms);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeWidget(const ControlLayout& layout);
    // The form's control of a row that is not a label.
    template <class Control>
    Control& model(const ControlLayout& layout) const {
        return form_.*std::get<Control MainForm::*>(layout.member);
    }
    void applyColours();
    void applyTabOrder();
    void updateLampToolTip();
    void updateRecordBox();

    MainForm& form_;
    WindowTexts texts_;
    std::map<std::string, QWidget*, std::less<>> widgets_;
    platform::Notifier::Subscription portSubscription_;
    platform::Notifier::Subscription logSubscription_;
    platform::Notifier::Subscription alarmSubscription_;
    bool applyingColours_ = false;
};

}  // namespace pemvora::app::qt
