/* The meter's frames and the four texts the monitor shows for them, with the least work: the
 * shared part of the yardsticks bench/minimal_decoder, bench/frame_reader and
 * bench/minimal_window (meter_texts.c). Plain C, never linked into the program.
 *
 * A frame is a marker 160, 161 or 162 (4, 3 or 2 voltage decimals), two bytes not examined, a
 * current range byte (32, 16 or 0: 2, 3 or 4 decimals; any other leaves the current as it was)
 * and ten digit bytes 0..9. A marker anywhere restarts the frame; a frame with a digit byte
 * above 9 is dropped. Voltage and current are whole numbers of their last digits, so their texts
 * are integers with a point put in; power and resistance are single precision, as the monitor
 * computes them, and rounded half up after adding 1e-12, as it rounds them. */
#pragma once

#include <stddef.h>

enum { kMeterFrameLength = 14 };

struct MeterFrames {
    unsigned char frame[kMeterFrameLength];
    int count; /* bytes of the open frame, marker included; 0 while none is open */
    /* The latest readings: digits and decimals. The boxes start at "0". */
    long voltDigits, ampDigits;
    int voltDecimals, ampDecimals;
    int shown; /* 0 until a frame decodes: the texts are then "0" */
};

/* Takes one byte; returns 1 when it completed a frame that decoded. */
static inline int meterTake(struct MeterFrames* m, unsigned char byte) {
    if (byte >= 160 && byte <= 162) {
        m->frame[0] = byte;
        m->count = 1;
        return 0;
    }
    if (m->count == 0) {
        return 0;
    }
    m->frame[m->count++] = byte;
    if (m->count < kMeterFrameLength) {
        return 0;
    }
    m->count = 0;
    long volts = 0, amps = 0;
    int valid = 1;
    for (int k = 4; k < 9; ++k) {
        valid &= m->frame[k] <= 9;
        volts = volts * 10 + m->frame[k];
    }
    for (int k = 9; k < kMeterFrameLength; ++k) {
        valid &= m->frame[k] <= 9;
        amps = amps * 10 + m->frame[k];
    }
    if (!valid) {
        return 0;
    }
    m->voltDigits = volts;
    m->voltDecimals = 160 + 4 - m->frame[0];
    const unsigned char range = m->frame[3];
    if (range == 32 || range == 16 || range == 0) {
        m->ampDigits = amps;
        m->ampDecimals = range == 32 ? 2 : range == 16 ? 3 : 4;
    }
    m->shown = 1;
    return 1;
}

/* The bytes still to come before the open frame can end (a whole frame while none is open). */
static inline int meterBytesToFrameEnd(const struct MeterFrames* m) {
    return m->count == 0 ? kMeterFrameLength : kMeterFrameLength - m->count;
}

#ifdef __cplusplus
extern "C" {
#endif

/* The texts of the latest readings, each at `out` (at least 16 bytes); each returns its length.
 * Before the first frame they are "0", as the boxes start. */
size_t meterVoltText(const struct MeterFrames* m, char* out);
size_t meterAmpText(const struct MeterFrames* m, char* out);
size_t meterPowerText(const struct MeterFrames* m, char* out);
size_t meterResistanceText(const struct MeterFrames* m, char* out);

/* The line "V,A,P,R\n" of the latest readings at `out` (at least 64 bytes); returns its length. */
size_t meterLine(const struct MeterFrames* m, char* out);

#ifdef __cplusplus
}
#endif
