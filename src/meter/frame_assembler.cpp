#include "meter/frame_assembler.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "meter/readout.h"
#include "platform/number_text.h"
#include "platform/text_ops.h"

namespace pemvora::meter {
namespace {

constexpr std::int32_t kFrameLength = 14;
// The marker and the three bytes after it are written with a "." before each later byte.
constexpr std::int32_t kSeparatedBytes = 5;
constexpr std::size_t kDigitCount = 10;

// A marker's text is "160", "161" or "162".
bool isMarker(int byte) {
    return byte >= 160 && byte <= 162;
}

// The decimal text of a byte, from a table made once: a capture is decoded at millions of
// bytes a second.
std::string byteText(int byte) {
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = platform::intToText(static_cast<std::int64_t>(i));
        }
        return all;
    }();
    if (byte < 0 || byte >= static_cast<int>(texts.size())) {
        return platform::intToText(byte);
    }
    return texts[static_cast<std::size_t>(byte)];
}

}  // namespace

void MeterFrameAssembler::operator()(int byte) {
    const std::string t = byteText(byte);
    bool complete = false;
    if (globals_.frameOpen == 1) {
        if (globals_.frameByteCount < kSeparatedBytes) {
            controls_.临时转换框.append("." + t);
        } else {
            controls_.临时转换框.append(t);
        }
        globals_.frameByteCount += 1;
        if (globals_.frameByteCount >= kFrameLength) {
            globals_.frameByteCount = 0;
            globals_.frameOpen = 0;
            complete = true;
        }
    }
    if (isMarker(byte)) {
        controls_.临时转换框.setText(t);
        globals_.frameOpen = 1;
        globals_.frameByteCount = 1;
        complete = false;
    }
    if (!complete) {
        return;
    }
    decode(controls_.临时转换框.text());
    controls_.临时转换框.setText({});
}

int MeterFrameAssembler::bytesToFrameEnd() const {
    if (globals_.frameOpen == 1 && globals_.frameByteCount >= 1 &&
        globals_.frameByteCount < kFrameLength) {
        return kFrameLength - globals_.frameByteCount;
    }
    return kFrameLength;
}

void MeterFrameAssembler::decode(const std::string& frame) {
    // The fields between the points, as platform::splitText cuts them (no empty last field),
    // viewed in place: a frame has five.
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    const std::string_view text = frame;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        if (count == fields.size()) {
            ++tally_.noise;  // a sixth field
            return;
        }
        fields[count++] = text.substr(start, end - start);
        start = end + 1;
    }
    // Ten digit bytes give ten characters; a byte of 10 or more gives more, and its frame is
    // noise that would decode to a false reading.
    if (count != fields.size() || fields[4].size() != kDigitCount) {
        ++tally_.noise;
        return;
    }
    const std::string_view marker = fields[0];
    const std::string_view range = fields[3];
    const std::string_view digits = fields[4];

    // Only a frame that decodes proves the meter alive: noise and stray bytes leave the stamp,
    // so the watchdog clears the readings three seconds after the last good frame.
    const platform::LocalTime now = clock_.now();
    const int stamp = now.minute * 60 + now.second;
    if (stamp != stampValue_ || stampText_.empty()) {
        stampValue_ = stamp;
        stampText_ = platform::intToText(stamp);
    }
    controls_.串口数据更新时间.setText(stampText_);

    const double volts = platform::textToInt(platform::leftBytes(digits, 5));
    if (marker == "160") {
        controls_.电压显示框.setText(platform::fixedDecimals(volts / 1e4, 4));
    } else if (marker == "161") {
        controls_.电压显示框.setText(platform::fixedDecimals(volts / 1e3, 3));
    } else if (marker == "162") {
        controls_.电压显示框.setText(platform::fixedDecimals(volts / 1e2, 2));
    }

    const double amps = platform::textToInt(platform::rightBytes(digits, 5));
    if (range == "32") {
        controls_.电流显示框.setText(platform::fixedDecimals(amps / 1e2, 2));
    } else if (range == "16") {
        controls_.电流显示框.setText(platform::fixedDecimals(amps / 1e3, 3));
    } else if (range == "0") {
        controls_.电流显示框.setText(platform::fixedDecimals(amps / 1e4, 4));
    }

    ++tally_.decoded;
    const auto decimalsOf = [](const std::string& shown) {
        const std::size_t point = shown.find('.');
        return point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
    };
    tally_.volts.add(platform::textToNumber(controls_.电压显示框.text()),
                     decimalsOf(controls_.电压显示框.text()));
    tally_.amps.add(platform::textToNumber(controls_.电流显示框.text()),
                    decimalsOf(controls_.电流显示框.text()));

    showPowerAndResistance(ReadoutControls{.电压显示框 = controls_.电压显示框,
                                           .电流显示框 = controls_.电流显示框,
                                           .功率显示框 = controls_.功率显示框,
                                           .电阻显示框 = controls_.电阻显示框});
}

}  // namespace pemvora::meter
