// Feeds arbitrary bytes through the frame decoder and its readout, and checks that the boxes only
// ever hold texts the two can write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "meter/frame_assembler.h"
#include "platform/testing/fake_clock.h"

namespace {

using pemvora::meter::MeterControls;
using pemvora::meter::MeterFrameAssembler;
using pemvora::meter::MeterGlobals;
using pemvora::platform::EditBox;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "0" (the box's start text), or a non-negative number with 2 to 4 decimals below 1000.
bool isReading(const std::string& text) {
    if (text == "0") {
        return true;
    }
    const std::size_t point = text.find('.');
    // At most three digits before the point keep the number below 1000; an empty whole part fails.
    if (point == std::string::npos || point == 0 || point > 3) {
        return false;
    }
    const std::size_t decimals = text.size() - point - 1;
    if (decimals < 2 || decimals > 4) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // `point` is the first one found, so a second point fails here as a non-digit.
        if (i != point && !isDigit(text[i])) {
            return false;
        }
    }
    // A leading zero must be the only digit before the point: "0.50" passes, "01.50" fails.
    return point == 1 || text[0] != '0';
}

// A readout text: "0", "-OVLD-", or digits with at most one point.
bool isDerived(const std::string& text) {
    if (text == "0" || text == "-OVLD-") {
        return true;
    }
    // Looser than isReading: length, decimals and leading zeros are free, but a sign, an exponent
    // or an empty text fails.
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return !text.empty() && points <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pemvora::testing::FakeClock clock;
    EditBox buffer{""};
    EditBox stamp{""};
    // The four reading boxes start at "0" because the checks already run after the first byte, and
    // both reject an empty text.
    EditBox voltage{"0"};
    EditBox current{"0"};
    EditBox power{"0"};
    EditBox resistance{"0"};
    MeterGlobals globals;
    MeterFrameAssembler assembler{MeterControls{.临时转换框 = buffer,
                                                .串口数据更新时间 = stamp,
                                                .电压显示框 = voltage,
                                                .电流显示框 = current,
                                                .功率显示框 = power,
                                                .电阻显示框 = resistance},
                                  globals, clock};
    for (std::size_t i = 0; i < size; ++i) {
        assembler(data[i]);
        // About the time one byte of ten bits takes at 2400 baud.
        clock.advanceMs(4);
        // Checked after each byte, not once at the end, so a wrong text that a later frame would
        // overwrite still aborts. The byte count must be back within 0 to 13 by then.
        if (!isReading(voltage.text()) || !isReading(current.text()) || !isDerived(power.text()) ||
            !isDerived(resistance.text()) || globals.frameByteCount < 0 ||
            globals.frameByteCount > 13) {
            std::abort();
        }
    }
    return 0;
}
