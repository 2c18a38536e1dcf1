/* The cheapest decoder of a capture of the meter's line that prints the same lines as
 * `pemvora decode` (voltage, current, power and resistance as the monitor shows them), the floor
 * of bench/floor_cost.sh: one pass over the bytes, numbers kept as integers, no text built but
 * the output line.
 * Usage: floor_decoder FILE > readings.txt */
#include <math.h>
#include <stdio.h>
#include <string.h>

enum { kFrameLength = 14 };

static char out[1 << 16];
static size_t outUsed = 0;

static void flush(void) {
    fwrite(out, 1, outUsed, stdout);
    outUsed = 0;
}

static void put(const char* text, size_t length) {
    if (outUsed + length > sizeof out) {
        flush();
    }
    memcpy(out + outUsed, text, length);
    outUsed += length;
}

/* `whole` / 10^decimals with exactly `decimals` decimals, as the monitor writes it. */
static void putFixed(long long whole, int decimals) {
    char text[32];
    long long scale = 1;
    for (int k = 0; k < decimals; ++k) {
        scale *= 10;
    }
    int n = decimals == 0 ? snprintf(text, sizeof text, "%lld", whole)
                          : snprintf(text, sizeof text, "%lld.%0*lld", whole / scale, decimals,
                                     whole % scale);
    put(text, (size_t)n);
}

/* x rounded half up to `decimals` decimals, with the monitor's margin against binary error. */
static void putRounded(double x, int decimals) {
    double scale = 1;
    for (int k = 0; k < decimals; ++k) {
        scale *= 10;
    }
    double whole = 0;
    if (modf(fabs(x) * scale + 1e-12, &whole) >= 0.5) {
        whole += 1;
    }
    putFixed((long long)whole, decimals);
}

static int below(double x, double threshold) {
    return x - threshold < -0.0000001;
}

static void putPower(double p) {
    static const double tops[] = {10, 100, 1000, 10000, 100000};
    for (int i = 0; i < 5; ++i) {
        if (below(p, tops[i])) {
            putRounded(p, 4 - i);
            return;
        }
    }
    put("-OVLD-", 6);
}

static void putResistance(double r) {
    if (!isfinite(r) || r < -0.0000001) {
        put("-OVLD-", 6);
        return;
    }
    static const double tops[] = {10, 100, 1000};
    for (int i = 0; i < 3; ++i) {
        if (below(r, tops[i])) {
            putRounded(r, 4 - i);
            return;
        }
    }
    put("-OVLD-", 6);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: floor_decoder FILE\n", stderr);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    /* The boxes start at "0"; a frame of an unknown current range leaves the current as it was. */
    long voltDigits = 0, ampDigits = 0;
    int voltDecimals = 0, ampDecimals = 0;
    unsigned char frame[kFrameLength];
    int count = 0; /* bytes of the open frame, marker included; 0 while none is open */
    unsigned char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char byte = chunk[i];
            if (byte >= 160 && byte <= 162) {
                frame[0] = byte;
                count = 1;
                continue;
            }
            if (count == 0) {
                continue;
            }
            frame[count++] = byte;
            if (count < kFrameLength) {
                continue;
            }
            count = 0;
            long volts = 0, amps = 0;
            int valid = 1;
            for (int k = 4; k < kFrameLength; ++k) {
                valid &= frame[k] <= 9;
                if (k < 9) {
                    volts = volts * 10 + frame[k];
                } else {
                    amps = amps * 10 + frame[k];
                }
            }
            if (!valid) {
                continue;
            }
            voltDigits = volts;
            voltDecimals = 160 + 4 - frame[0];
            if (frame[3] == 32 || frame[3] == 16 || frame[3] == 0) {
                ampDigits = amps;
                ampDecimals = frame[3] == 32 ? 2 : frame[3] == 16 ? 3 : 4;
            }
            const double v = voltDigits / pow(10, voltDecimals);
            const double a = ampDigits / pow(10, ampDecimals);
            putFixed(voltDigits, voltDecimals);
            put(",", 1);
            putFixed(ampDigits, ampDecimals);
            put(",", 1);
            putPower((float)(v * a));
            put(",", 1);
            putResistance((float)(v / a));
            put("\n", 1);
        }
    }
    flush();
    return ferror(in) ? 1 : 0;
}
