/*
 * Builds the byte stream of a simulated meter as pieces, each pairing the bytes sent with the text
 * a decoder must show for them. A scenario, the elapsed time and a piece index select a reading or
 * a stretch of junk; readings are reduced to at most five digits, from which both the frame and
 * its expected text are made, so the two agree. There is no shared state: randomness comes from
 * hashing the index, so a run can be repeated exactly. A run is assembled by advancing a clock by
 * each piece's line time and pause.
 */
#include "tools/meter_scenario.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/number_text.h"

namespace pemvora::tools {
namespace {

constexpr std::int64_t kSteadyForMs = 10'000;
constexpr std::int64_t kGarbledAfterMs = 4'000;
// A silent piece has no bytes and so no line time; this pause is what moves the clock on and lets
// the loop in scenarioPieces end.
constexpr std::int64_t kSilencePauseMs = 1'000;
constexpr std::int64_t kOverloadHalfMs = 10'000;
constexpr std::int64_t kRampMs = 60'000;
constexpr double kRampTopVolts = 30.0;
constexpr double kRampLoadOhms = 10.0;
constexpr double kDischargeFullVolts = 3.3;
constexpr double kDischargeEmptyVolts = 2.5;
constexpr double kDischargeVoltsPerSecond = 0.05;
constexpr double kDischargeAmps = 0.5;

// Up to five digits: the most decimals (4, 3 or 2) that still fit, and the digits.
struct FiveDigits {
    int decimals;
    long long digits;
};

// Both paths clamp to 0..99999, so a negative value becomes zero and one too large stays at the
// top of its range: 12 A with 4 fixed decimals gives 9.9999. A fixedDecimals outside 2 to 4, such
// as the default 0, means choose automatically.
FiveDigits fiveDigits(double value, int fixedDecimals = 0) {
    if (fixedDecimals >= 2 && fixedDecimals <= 4) {
        const long long digits = std::llround(value * std::pow(10.0, fixedDecimals));
        return {fixedDecimals, digits < 0 ? 0 : (digits > 99'999 ? 99'999 : digits)};
    }
    for (int decimals = 4; decimals > 2; --decimals) {
        const long long digits = std::llround(value * std::pow(10.0, decimals));
        // The test follows the rounding: 9.99996 rounds to 100000 at 4 decimals, which is six
        // digits, so it falls through to 3 decimals and reads 10.000.
        if (digits <= 99'999) {
            return {decimals, digits < 0 ? 0 : digits};
        }
    }
    const long long digits = std::llround(value * 100.0);
    return {2, digits < 0 ? 0 : (digits > 99'999 ? 99'999 : digits)};
}

// "01234" with 3 decimals as the display shows it: "1.234".
std::string readingText(const FiveDigits& value) {
    long long scale = 1;
    for (int i = 0; i < value.decimals; ++i) {
        scale *= 10;
    }
    std::string fraction = platform::intToText(value.digits % scale);
    // The remainder loses its leading zeros: 1005 with 3 decimals leaves 5, padded to 005 for
    // 1.005. It is below scale, so it has no more digits than decimals and the subtraction cannot
    // wrap.
    fraction.insert(0, static_cast<std::size_t>(value.decimals) - fraction.size(), '0');
    return platform::intToText(value.digits / scale) + "." + fraction;
}

// Writes five bytes holding the values 0 to 9, not ASCII, highest digit first: 1234 becomes 0, 1,
// 2, 3, 4. The input must already be within 0..99999.
void appendDigits(std::vector<std::uint8_t>& frame, long long digits) {
    for (long long scale = 10'000; scale > 0; scale /= 10) {
        frame.push_back(static_cast<std::uint8_t>(digits / scale % 10));
    }
}

// A reproducible stream of numbers from the piece index (splitmix64).
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27U)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31U);
}

MeterPiece framePiece(double volts, double amps, int ampDecimals = 0) {
    MeterPiece piece;
    piece.bytes = meterFrame(volts, amps, &piece.meant, ampDecimals);
    return piece;
}

// A reading near 12 V that changes from frame to frame.
MeterPiece noisyReading(std::uint64_t seed) {
    return framePiece(11.0 + static_cast<double>(seed % 2000) / 1000.0,
                      0.5 + static_cast<double>((seed >> 16U) % 1000) / 1000.0);
}

// Line noise never holds a marker, nor a byte that could pass for a digit, so that it cannot
// finish a cut frame as a false reading.
std::uint8_t noiseByte(std::uint64_t seed) {
    constexpr int kValues = 256 - 10 - 3;  // 10..159 and 163..255
    const int n = 10 + static_cast<int>(seed % kValues);
    // Values from 160 up move by 3 to step over the markers 160 to 162: n = 160 becomes 163, and
    // the largest, 252, becomes 255.
    return static_cast<std::uint8_t>(n < 160 ? n : n + 3);
}

// What a line sends that never decodes.
enum class Junk { Burst, CutFrame, BadDigit };

MeterPiece junkPiece(Junk kind, std::uint64_t seed) {
    switch (kind) {
        case Junk::Burst: {
            MeterPiece piece;
            const std::uint64_t length = 3 + seed % 18;
            for (std::uint64_t i = 0; i < length; ++i) {
                // Hashing seed + i gives each byte of the burst its own value while keeping the
                // burst repeatable.
                piece.bytes.push_back(noiseByte(mix(seed + i)));
            }
            return piece;
        }
        case Junk::CutFrame: {  // the next piece begins with a marker or is noise
            MeterPiece piece = noisyReading(seed);
            // Keeps 2 to 12 of the frame's 14 bytes, so at least two digits are missing.
            piece.bytes.resize(2 + seed % 11);
            // The frame builder filled in the expected text; it must be emptied, since no reading
            // can come of these bytes.
            piece.meant.clear();
            return piece;
        }
        case Junk::BadDigit: {  // a whole frame with one digit byte above 9
            MeterPiece piece = noisyReading(seed);
            // Offset 4 skips the header, so one of the ten digit bytes is hit. The new value is 10
            // to 99, neither a digit nor a marker.
            piece.bytes[4 + (seed >> 8U) % 10] = static_cast<std::uint8_t>(10 + (seed >> 20U) % 90);
            piece.meant.clear();
            return piece;
        }
    }
    return {};
}

MeterPiece noisePiece(std::uint64_t index) {
    const std::uint64_t seed = mix(index);
    // Remainders 0, 2 and 5 give valid readings, so half the pieces decode. The cut frame at 3 is
    // followed by the bad-digit frame at 4, whose marker starts a new frame.
    switch (index % 6) {
        case 1:
            return junkPiece(Junk::Burst, seed);
        case 3:
            return junkPiece(Junk::CutFrame, seed);
        case 4:
            return junkPiece(Junk::BadDigit, seed);
        default:
            return noisyReading(seed);
    }
}

// Junk only, the three kinds in turn.
MeterPiece garbledPiece(std::uint64_t index) {
    static constexpr Junk kTurns[] = {Junk::Burst, Junk::CutFrame, Junk::BadDigit};
    return junkPiece(kTurns[index % std::size(kTurns)], mix(index));
}

}  // namespace

// The match is exact, including case; an unlisted name gives nullopt.
std::optional<Scenario> scenarioNamed(std::string_view name) {
    for (const NamedScenario& named : kScenarios) {
        if (name == named.name) {
            return named.scenario;
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> meterFrame(double volts, double amps, std::string* meant,
                                     int ampDecimals) {
    const FiveDigits v = fiveDigits(volts);
    const FiveDigits a = fiveDigits(amps, ampDecimals);
    // The marker places the voltage's point (160: 4 decimals, 161: 3, 162: 2), the range byte
    // the current's (0: 4, 16: 3, 32: 2); the two bytes after the marker are not examined.
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(160 + 4 - v.decimals), 0x07, 0x00,
                                    static_cast<std::uint8_t>(16 * (4 - a.decimals))};
    appendDigits(frame, v.digits);
    appendDigits(frame, a.digits);
    if (meant != nullptr) {
        *meant = readingText(v) + "," + readingText(a);
    }
    return frame;
}

MeterPiece scenarioPiece(Scenario scenario, std::int64_t elapsedMs, std::uint64_t index) {
    switch (scenario) {
        case Scenario::Steady:
            // Without the fixed 3 decimals, 1.234 would fit 4 and be shown as 1.2340.
            return framePiece(12.345, 1.234, 3);
        case Scenario::Ramp: {
            // The remainder makes a sawtooth: 30 s in gives 15 V and 1.5 A, and at 60 s the
            // voltage drops back to 0.
            const double volts = kRampTopVolts * static_cast<double>(elapsedMs % kRampMs) / kRampMs;
            return framePiece(volts, volts / kRampLoadOhms);
        }
        case Scenario::Noise:
            return noisePiece(index);
        case Scenario::Silence:
            if (elapsedMs < kSteadyForMs) {
                return framePiece(12.345, 1.234, 3);
            }
            return MeterPiece{{}, {}, kSilencePauseMs};
        case Scenario::Overload:
            if (elapsedMs % (2 * kOverloadHalfMs) < kOverloadHalfMs) {
                return framePiece(316.23, 316.23);
            }
            return framePiece(5.0, 0.0);
        case Scenario::Garbled:
            if (elapsedMs < kGarbledAfterMs) {
                return framePiece(12.345, 1.234, 3);
            }
            return garbledPiece(index);
        case Scenario::Discharge: {
            const double volts = kDischargeFullVolts -
                                 kDischargeVoltsPerSecond * static_cast<double>(elapsedMs) / 1000.0;
            // The floor is reached after 16 s, as 0.8 V is lost at 0.05 V a second; from then on
            // the voltage is held.
            return framePiece(std::max(volts, kDischargeEmptyVolts), kDischargeAmps, 3);
        }
    }
    return {};
}

std::vector<MeterPiece> scenarioPieces(Scenario scenario, std::int64_t durationMs) {
    std::vector<MeterPiece> pieces;
    // Time is summed in nanoseconds because a 14-byte frame takes about 58.33 ms; whole
    // milliseconds would lose a third of one per frame and drift.
    std::int64_t elapsedNs = 0;
    // The duration limits where a piece may start, not where it ends, so the last may run past it:
    // 100 ms of steady frames gives two, starting at 0 and 58 ms. A duration of zero or less gives
    // none.
    for (std::uint64_t index = 0; elapsedNs < durationMs * 1'000'000; ++index) {
        MeterPiece piece = scenarioPiece(scenario, elapsedNs / 1'000'000, index);
        elapsedNs +=
            lineTimeNs(static_cast<std::int64_t>(piece.bytes.size())) + piece.pauseMs * 1'000'000;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace pemvora::tools
