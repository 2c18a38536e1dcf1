#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pemvora::tools {

// What the virtual meter sends.
enum class Scenario {
    Steady,     // 12.345 V and 1.234 A
    Ramp,       // 0 to 30 V over each minute, 10 ohm load, so the chart switches range presets
    Noise,      // valid frames among line noise, cut frames and frames with digit bytes above 9
    Silence,    // ten seconds of steady frames, then nothing
    Overload,   // 316.23 V and 316.23 A for ten seconds, then 5 V and no current, and again
    Garbled,    // four seconds of steady frames, then only noise: a live line that never decodes
    Discharge,  // a cell under a 0.5 A load: 3.3 V falling 50 mV a second to 2.5 V, then held
};

// Every scenario by the name `pemvora sim --scenario` takes, in the order its help lists them.
struct NamedScenario {
    const char* name;
    Scenario scenario;
};
inline constexpr NamedScenario kScenarios[] = {
    {"steady", Scenario::Steady},       {"ramp", Scenario::Ramp},
    {"noise", Scenario::Noise},         {"silence", Scenario::Silence},
    {"overload", Scenario::Overload},   {"garbled", Scenario::Garbled},
    {"discharge", Scenario::Discharge},
};

std::optional<Scenario> scenarioNamed(std::string_view name);

// Nanoseconds that `bytes` take on a 2400 baud 8N1 line: 10 bits a byte, 4.17 ms.
constexpr std::int64_t lineTimeNs(std::int64_t bytes) {
    return bytes * 25'000'000 / 6;
}

// One stretch of the line: bytes sent back to back at line rate, then a quiet pause.
struct MeterPiece {
    std::vector<std::uint8_t> bytes;
    // "volts,amps" as the monitor must show them once these bytes are decoded, e.g.
    // "12.345,1.234"; empty when the piece carries no valid frame.
    std::string meant;
    std::int64_t pauseMs = 0;
};

// The meter's frame for a reading, rounded to as many decimals as five digits hold (0.0000 to
// 999.99), or to `ampDecimals` (2 to 4) for the current when given, as the meter's current
// range would; `meant` gets the reading's texts.
std::vector<std::uint8_t> meterFrame(double volts, double amps, std::string* meant = nullptr,
                                     int ampDecimals = 0);

// The piece of `scenario` that begins `elapsedMs` after the start, `index` pieces in. The same
// arguments always give the same piece.
MeterPiece scenarioPiece(Scenario scenario, std::int64_t elapsedMs, std::uint64_t index);

// The scenario's first `durationMs`, piece after piece, each starting at the line time its
// predecessors took.
std::vector<MeterPiece> scenarioPieces(Scenario scenario, std::int64_t durationMs);

}  // namespace pemvora::tools
