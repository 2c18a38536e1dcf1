/*
 * Fills the window's two drop-down lists, ties the range buttons into one group and loads the
 * stored chart settings, all while the form is being constructed.
 */
#include "app/main_form.h"

#include "chart/stored_chart.h"
#include "platform/number_text.h"

namespace pemvora::app {

std::vector<std::string> portNumberItems() {
    std::vector<std::string> items;
    for (int n = 1; n <= 20; ++n) {
        items.push_back(platform::intToText(n));
    }
    return items;
}

MainForm::MainForm()
    : 串口号(portNumberItems()),
      波特率({"2400", "4800", "9600", "14400", "19200", "38400", "115200"}) {
    rangeButtons.add(单选框1);
    rangeButtons.add(单选框2);
    chart::loadChartSettings(曲线图控件1);
}

}  // namespace pemvora::app
