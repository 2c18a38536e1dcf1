#include "meter/frame_assembler.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "meter/readout.h"
#include "platform/number_text.h"
#include "platform/text_ops.h"

namespace pemvora::meter {
namespace {

// The marker and the three bytes after it are written with a "." before each later byte.
constexpr std::int32_t kSeparatedBytes = 5;
constexpr std::size_t kDigitCount = 10;
// A frame of one-digit bytes is 21 characters, "161.7.0.16.1234501234"; one with larger bytes
// (noise) up to 36.
constexpr std::size_t kFrameCopy = 40;

// A marker's text is "160", "161" or "162".
bool isMarker(int byte) {
    return byte >= 160 && byte <= 162;
}

// The decimal text of each byte, plain and with the "." before it, from tables made once: a
// capture is decoded at millions of bytes a second, and a byte's text is only looked up.
struct ByteTexts {
    std::array<std::string, 256> plain;
    std::array<std::string, 256> dotted;
};

const ByteTexts& byteTexts() {
    static const ByteTexts texts = [] {
        ByteTexts all;
        for (std::size_t i = 0; i < all.plain.size(); ++i) {
            all.plain[i] = platform::intToText(static_cast<std::int64_t>(i));
            all.dotted[i] = "." + all.plain[i];
        }
        return all;
    }();
    return texts;
}

// What a frame's digits are worth with their decimals: the value of the text pointedDigits
// makes of them, exactly as parsing that text gives it (both are the double nearest the
// quotient). `digits` are '0' to '9', as the frame's checks leave them.
double digitsValue(std::string_view digits, int decimals) {
    constexpr std::array<double, 5> kScale{1, 10, 100, 1000, 10000};
    std::int32_t whole = 0;
    for (const char digit : digits) {
        whole = whole * 10 + (digit - '0');
    }
    return whole / kScale.at(static_cast<std::size_t>(decimals));
}

}  // namespace

void MeterFrameAssembler::operator()(int byte) {
    std::string_view t;
    std::string_view dotted;
    std::string other;  // the texts of a byte the line cannot carry, made here
    if (byte >= 0 && byte <= 255) {
        const ByteTexts& texts = byteTexts();
        t = texts.plain[static_cast<std::size_t>(byte)];
        dotted = texts.dotted[static_cast<std::size_t>(byte)];
    } else {
        other = "." + platform::intToText(byte);
        dotted = other;
        t = dotted.substr(1);
    }
    bool complete = false;
    if (globals_.frameOpen == 1) {
        controls_.临时转换框.append(globals_.frameByteCount < kSeparatedBytes ? dotted : t);
        globals_.frameByteCount += 1;
        if (globals_.frameByteCount >= kFrameLength) {
            globals_.frameByteCount = 0;
            globals_.frameOpen = 0;
            complete = true;
        }
    }
    if (isMarker(byte)) {
        controls_.临时转换框.setText(std::string(t));
        globals_.frameOpen = 1;
        globals_.frameByteCount = 1;
        complete = false;
    }
    if (!complete) {
        return;
    }
    // A copy of the frame on the stack: the boxes written while decoding have observers.
    std::array<char, kFrameCopy> frame{};
    const std::string_view buffer = controls_.临时转换框.textView();
    if (buffer.size() <= frame.size()) {
        std::copy(buffer.begin(), buffer.end(), frame.begin());
        decode(std::string_view(frame.data(), buffer.size()));
    } else {
        decode(std::string(buffer));
    }
    controls_.临时转换框.setText({});
}

void MeterFrameAssembler::decode(std::string_view frame) {
    // The fields between the points, as platform::splitText cuts them (no empty last field),
    // viewed in place: a frame has five.
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    const std::string_view text = frame;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;  // a field is a few characters: a plain loop beats find()
        while (end < text.size() && text[end] != '.') {
            ++end;
        }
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

    // The five digits of each reading are already its text but for the point: they are written
    // as they are, and their values go to the readout, so that it does not parse back texts
    // made here a moment ago.
    const std::string_view voltDigits = digits.substr(0, 5);
    int voltDecimals = 0;
    if (marker == "160") {
        voltDecimals = 4;
    } else if (marker == "161") {
        voltDecimals = 3;
    } else if (marker == "162") {
        voltDecimals = 2;
    }
    double volts = 0;
    if (voltDecimals > 0) {
        controls_.电压显示框.setText(platform::pointedDigits(voltDigits, voltDecimals));
        volts = digitsValue(voltDigits, voltDecimals);
    } else {
        volts = platform::textToNumber(controls_.电压显示框.textView());
    }

    const std::string_view ampDigits = digits.substr(digits.size() - 5);
    int ampDecimals = -1;
    if (range == "32") {
        ampDecimals = 2;
    } else if (range == "16") {
        ampDecimals = 3;
    } else if (range == "0") {
        ampDecimals = 4;
    }
    // A range byte the decoder does not know leaves the current as it was, whoever wrote it.
    double amps = 0;
    if (ampDecimals >= 0) {
        controls_.电流显示框.setText(platform::pointedDigits(ampDigits, ampDecimals));
        amps = digitsValue(ampDigits, ampDecimals);
    } else {
        amps = platform::textToNumber(controls_.电流显示框.textView());
    }

    ++tally_.decoded;
    // The decimals the boxes show, for the summary's means; a box the frame left as it was
    // tells them itself.
    const auto decimalsOf = [](std::string_view shown) {
        const std::size_t point = shown.find('.');
        return point == std::string_view::npos ? 0 : static_cast<int>(shown.size() - point - 1);
    };
    tally_.volts.add(volts,
                     voltDecimals > 0 ? voltDecimals : decimalsOf(controls_.电压显示框.textView()));
    tally_.amps.add(amps,
                    ampDecimals >= 0 ? ampDecimals : decimalsOf(controls_.电流显示框.textView()));

    showPowerAndResistance(ReadoutControls{.电压显示框 = controls_.电压显示框,
                                           .电流显示框 = controls_.电流显示框,
                                           .功率显示框 = controls_.功率显示框,
                                           .电阻显示框 = controls_.电阻显示框},
                           volts, amps);
}

}  // namespace pemvora::meter
