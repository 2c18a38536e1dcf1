// Reads arbitrary text as a start or stop condition of the clock, and checks that an error
// points into the text, and that a condition read back from its own text is the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "history/reading_condition.h"

namespace {

using pemvora::history::Comparison;
using pemvora::history::ConditionError;
using pemvora::history::kMaxHoldSeconds;
using pemvora::history::parseReadingCondition;
using pemvora::history::ReadingCondition;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

int characters(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            ++count;
        }
    }
    return count;
}

void checkCondition(const ReadingCondition& condition) {
    check(std::isfinite(condition.threshold));
    check(condition.holdSeconds >= 0 && condition.holdSeconds <= kMaxHoldSeconds);
    check(!condition.text.empty() && condition.text.front() != ' ' && condition.text.back() != ' ');
    // The threshold itself lies on the inclusive side of the comparison only.
    const bool inclusive =
        condition.comparison == Comparison::AtMost || condition.comparison == Comparison::AtLeast;
    check(condition.satisfiedBy(condition.threshold) == inclusive);

    ConditionError error;
    const std::optional<ReadingCondition> again = parseReadingCondition(condition.text, error);
    check(again.has_value());
    check(again->reading == condition.reading && again->comparison == condition.comparison &&
          again->threshold == condition.threshold && again->holdSeconds == condition.holdSeconds &&
          again->text == condition.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ConditionError error;
    const std::optional<ReadingCondition> condition = parseReadingCondition(text, error);
    if (condition) {
        checkCondition(*condition);
    } else {
        check(error.column >= 1 && error.column <= characters(text) + 1);
        check(!error.message.empty());
    }
    return 0;
}
