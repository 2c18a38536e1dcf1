/*
 * Each decade the value reaches takes one decimal away: 123.4 passes 10 and 100, leaving two.
 */
#include "platform/decimal_ladder.h"

#include "platform/number_text.h"

namespace pemvora::platform {

std::string ladderText(double x) {
    int decimals = 4;
    for (double decade = 10; decimals > 0 && !isBelow(x, decade); decade *= 10) {
        --decimals;
    }
    return fixedDecimals(x, decimals);
}

}  // namespace pemvora::platform
