/*
 * Turns the result of opening, reopening, closing or losing the serial port into lamp colour,
 * chart timer and box texts. Both ways of opening end in showOpened.
 */
#include "meter/port_control.h"

#include "platform/number_text.h"
#include "platform/readings.h"

namespace pemvora::meter {

namespace {

void showOpened(const PortControls& controls, bool opened) {
    if (opened) {
        controls.外形框1.setFillColor(kLampOpen);
        controls.时钟3.setPeriod(kChartPeriodMs);
    } else {
        controls.外形框1.setFillColor(kLampFailed);
    }
}

}  // namespace

void openMeterPort(const PortControls& controls, MeterGlobals& globals) {
    globals.frameOpen = 0;  // ignore bytes until the next start marker
    // Number and rate are set before start(), which opens with them.
    controls.端口1.setPortNumber(platform::textToInt(controls.串口号.text()));
    controls.端口1.setBaudRate(platform::textToInt(controls.波特率.text()));
    showOpened(controls, controls.端口1.start());
}

void reopenMeterPort(const PortControls& controls, MeterGlobals& globals) {
    // The byte count needs no reset, since the next marker sets it to 1.
    globals.frameOpen = 0;
    showOpened(controls, controls.端口1.restart());
}

void closeMeterPort(const PortControls& controls) {
    controls.端口1.stop();
    controls.时钟3.setPeriod(0);
    platform::showZeroReadings(controls);
    // frameOpen may still be 1 here; the next open zeroes it.
    controls.临时转换框.setText({});
    controls.外形框1.setFillColor(kLampClosed);
}

void showPortLost(const PortControls& controls) {
    controls.外形框1.setFillColor(kLampFailed);
}

}  // namespace pemvora::meter
