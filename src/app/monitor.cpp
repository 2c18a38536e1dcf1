#include "app/monitor.h"

namespace pemvora::app {

Monitor::Monitor(Services services)
    : services_(services),
      frameAssembler_(meter::MeterControls{form.临时转换框, form.串口数据更新时间, form.电压显示框,
                                           form.电流显示框, form.功率显示框, form.电阻显示框},
                      meterGlobals, services.clock) {
    form.端口1.attach(services_.serial);
    bindEvents();
}

void Monitor::initMainWindow() {
    meterGlobals.frameByteCount = 0;
}

meter::PortControls Monitor::portControls() {
    return meter::PortControls{form.串口号,     form.波特率,     form.端口1,      form.外形框1,
                               form.时钟3,      form.电压显示框, form.电流显示框, form.功率显示框,
                               form.电阻显示框, form.临时转换框};
}

// Every event of the form and the handler it runs.
void Monitor::bindEvents() {
    form.端口1.onData = [this](int byte) { frameAssembler_(byte); };
    form.端口1.onStatus = [](int /*code*/) {};  // line conditions need no handling
    form.按钮1.onClick = [this] { meter::openMeterPort(portControls(), meterGlobals); };
    form.按钮4.onClick = [this] { meter::closeMeterPort(portControls()); };
    form.端口1.onLost = [this] { meter::showPortLost(portControls()); };
}

}  // namespace pemvora::app
