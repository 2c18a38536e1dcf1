/*
 * Builds the texts of the latest readings by hand, digit by digit. Voltage and current go straight
 * from their stored integers to meterFixed; power and resistance are computed from those, given
 * their decimals by meterLadder and rounded by meterRounded, which ends in meterFixed too. No text
 * gets a closing zero byte, so callers must go by the returned length.
 */
#include "meter_texts.h"

#include <math.h>
#include <string.h>

/* Writes `whole` / 10^decimals with exactly `decimals` decimals at `out`; returns its length. */
static inline size_t meterFixed(char* out, unsigned long long whole, int decimals) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    /* Pads until one digit stands before the point: 5 with 2 decimals becomes 0.05. */
    while (n <= decimals) {
        digits[n++] = '0';
    }
    size_t length = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (i == decimals - 1) {
            out[length++] = '.';
        }
        out[length++] = digits[i];
    }
    return length;
}

static const double kMeterScales[] = {1, 10, 100, 1000, 10000};

static inline size_t meterOverload(char* out) {
    memcpy(out, "-OVLD-", 6);
    return 6;
}

/* x >= 0 rounded half up at `decimals` decimals, with the monitor's margin of 1e-12. */
static inline size_t meterRounded(char* out, double x, int decimals) {
    double whole = 0;
    /* The decimals were chosen before rounding, so a carry can add a digit: 9.99996 at 4 decimals
       gives 100000, written 10.0000. */
    if (modf(x * kMeterScales[decimals] + 1e-12, &whole) >= 0.5) {
        whole += 1;
    }
    return meterFixed(out, (unsigned long long)whole, decimals);
}

/* The decimals of a value below 10, 100, 1000, 10000 (4 to 1), with the margin of 1e-7; 0 up to
 * `top`, -1 from there on. */
static inline int meterLadder(double x, double top) {
    static const double decades[] = {10, 100, 1000, 10000};
    for (int i = 0; i < 4; ++i) {
        if (x - decades[i] < -0.0000001) {
            /* With `top` 1000, 1500 first fits below 10000, which lies past `top`, so the answer
               is -1; with `top` 100000 it gets 1 decimal. */
            return decades[i] <= top ? 4 - i : -1;
        }
    }
    return x - top < -0.0000001 ? 0 : -1;
}

size_t meterVoltText(const struct MeterFrames* m, char* out) {
    if (!m->shown) {
        out[0] = '0';
        return 1;
    }
    return meterFixed(out, (unsigned long long)m->voltDigits, m->voltDecimals);
}

size_t meterAmpText(const struct MeterFrames* m, char* out) {
    if (!m->shown) {
        out[0] = '0';
        return 1;
    }
    /* If the first frame has an unknown range, `shown` is set while a zeroed struct still has 0
       digits and 0 decimals, which gives "0". */
    return meterFixed(out, (unsigned long long)m->ampDigits, m->ampDecimals);
}

static double volts(const struct MeterFrames* m) {
    return (double)m->voltDigits / kMeterScales[m->voltDecimals];
}

static double amps(const struct MeterFrames* m) {
    return (double)m->ampDigits / kMeterScales[m->ampDecimals];
}

size_t meterPowerText(const struct MeterFrames* m, char* out) {
    if (!m->shown) {
        out[0] = '0';
        return 1;
    }
    const double p = (float)(volts(m) * amps(m));
    const int decimals = meterLadder(p, 100000);
    return decimals < 0 ? meterOverload(out) : meterRounded(out, p, decimals);
}

size_t meterResistanceText(const struct MeterFrames* m, char* out) {
    if (!m->shown) {
        out[0] = '0';
        return 1;
    }
    const double r = (float)(volts(m) / amps(m));
    /* Zero current makes the quotient infinite, or NaN for 0/0; both are caught here and shown as
       overload. */
    const int decimals = isfinite(r) ? meterLadder(r, 1000) : -1;
    return decimals < 0 ? meterOverload(out) : meterRounded(out, r, decimals);
}

size_t meterLine(const struct MeterFrames* m, char* out) {
    size_t n = meterVoltText(m, out);
    out[n++] = ',';
    n += meterAmpText(m, out + n);
    out[n++] = ',';
    n += meterPowerText(m, out + n);
    out[n++] = ',';
    n += meterResistanceText(m, out + n);
    out[n++] = '\n';
    return n;
}
