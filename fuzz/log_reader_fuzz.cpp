// Feeds arbitrary bytes through the daily log's reader, in two pieces cut where the first byte
// says, and checks that it only ever hands over whole data lines of the file's dates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "recording/log_reader.h"

namespace {

using pemvora::recording::Date;
using pemvora::recording::kQuantities;
using pemvora::recording::Record;

// A value text as the boxes hold them: ASCII, no comma, never empty.
bool isValueText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c == ',' || static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Date> dates = {{2024, 1, 15}, {2024, 11, 5}};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::int64_t handedOver = 0;
    bool onSecondDate = false;
    pemvora::recording::LogParser parser(
        dates,
        [&](const Record& record) {
            ++handedOver;
            const bool first = record.date == dates[0];
            const bool second = record.date == dates[1];
            // Once on the second date of the pair, never back on the first.
            if ((!first && !second) || (first && onSecondDate) || record.line.secondOfDay < 0 ||
                record.line.secondOfDay > 86'399 ||
                record.localSecond !=
                    pemvora::recording::localSecond(record.date, record.line.secondOfDay)) {
                std::abort();
            }
            onSecondDate = second;
            for (std::size_t q = 0; q < kQuantities; ++q) {
                const bool overload = record.line.texts[q] == pemvora::platform::kOverloadText;
                if (!isValueText(record.line.texts[q]) ||
                    overload != std::isnan(record.line.values[q]) ||
                    std::isinf(record.line.values[q])) {
                    std::abort();
                }
            }
        },
        [&](std::int64_t line, pemvora::recording::LineFault fault, std::string_view text) {
            if (line < 1 || fault == pemvora::recording::LineFault::None ||
                text.size() > pemvora::recording::kLongestLine + 1) {
                std::abort();
            }
        });
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    parser.feed(bytes.substr(0, cut));
    parser.feed(bytes.substr(cut));
    parser.finish();
    if (handedOver != parser.records() || parser.records() + parser.skipped() > parser.lines()) {
        std::abort();
    }
    return 0;
}
