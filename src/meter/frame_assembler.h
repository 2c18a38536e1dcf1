#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "meter/frame_tally.h"
#include "platform/clock.h"
#include "platform/edit_box.h"

namespace pemvora::meter {

// The boxes the frame decoder and its readout use.
struct MeterControls {
    platform::EditBox& 临时转换框;        // frame buffer, as text
    platform::EditBox& 串口数据更新时间;  // data stamp: minute * 60 + second of the last good frame
    platform::EditBox& 电压显示框;
    platform::EditBox& 电流显示框;
    platform::EditBox& 功率显示框;
    platform::EditBox& 电阻显示框;
};

// The decoder's globals, 32-bit integers as the program keeps them: frameOpen is a flag held
// as 0 or 1, like the form's check boxes, and the handler tests it against those values.
struct MeterGlobals {
    std::int32_t frameOpen = 0;       // 1 while a frame is being collected
    std::int32_t frameByteCount = 0;  // bytes of the current frame so far, marker included
};

// Handler of the serial port's data event: collects the meter's 14-byte frames, one byte per
// call, decodes voltage and current at the 14th byte and runs the power and resistance readout.
//
// A frame is a marker 160, 161 or 162 (4, 3 or 2 voltage decimals), two bytes not examined, a
// current range byte (32, 16 or 0: 2, 3 or 4 decimals) and ten digit bytes 0..9, five of
// voltage and five of current. A marker value anywhere restarts the frame. A frame whose digit
// bytes are not all 0..9 is line noise: it is dropped without touching any reading. The data
// stamp is written when a frame decodes, never for noise or bytes outside a frame.
class MeterFrameAssembler {
public:
    MeterFrameAssembler(const MeterControls& controls, MeterGlobals& globals,
                        const platform::Clock& clock)
        : controls_(controls), globals_(globals), clock_(clock) {}

    // `byte` is the received byte, 0..255.
    void operator()(int byte);

    // Bytes still to come before the frame in hand can end: the rest of it while one is open, a
    // whole frame, marker and all, otherwise. A marker among them starts a frame that ends later
    // still, so a reader woken only after this many bytes never holds a reading back.
    [[nodiscard]] int bytesToFrameEnd() const {
        if (globals_.frameOpen == 1 && globals_.frameByteCount >= 1 &&
            globals_.frameByteCount < kFrameLength) {
            return kFrameLength - globals_.frameByteCount;
        }
        return kFrameLength;
    }

    static constexpr std::int32_t kFrameLength = 14;

    // Frames decoded and dropped so far, and the range of the readings decoded.
    [[nodiscard]] const FrameTally& tally() const { return tally_; }

private:
    void decode(std::string_view frame);

    MeterControls controls_;
    MeterGlobals& globals_;
    const platform::Clock& clock_;
    FrameTally tally_;
    // The stamp's text, made once a second rather than once a frame.
    int stampValue_ = -1;
    std::string stampText_;
};

}  // namespace pemvora::meter
