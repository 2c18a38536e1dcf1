#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/window_layout.h"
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

    // The widget of a control by its name in the window; nullptr for the timers and the port.
    [[nodiscard]] QWidget* control(std::string_view name) const;

    // Puts `chart` in the place of 曲线图控件1's placeholder: its geometry (left edge 5 px
    // outside the client area), z-order and place in the tab order. The window takes ownership;
    // control("曲线图控件1") returns it from then on.
    void setChartWidget(QWidget* chart);

    // What the tooltip of 串口号 says about each port number n: the device that COM<n> reaches
    // now. Asked each time the list drops or the tooltip shows.
    void setPortDescriber(std::function<std::string(int portNumber)> describe);

    // What the tooltip of 记录数据选择框 says: the full path of the daily log in use, asked
    // each time the tooltip shows (the name changes with the date).
    void setLogPathDescriber(std::function<std::string()> logPath);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeWidget(const ControlLayout& layout);
    void applyColours();
    void applyTabOrder();
    void updateLampToolTip();

    MainForm& form_;
    std::map<std::string, QWidget*, std::less<>> widgets_;
    std::function<std::string(int)> describePort_;
    platform::Notifier::Subscription lampSubscription_;
    platform::Notifier::Subscription portSubscription_;
    bool applyingColours_ = false;
};

}  // namespace pemvora::app::qt
