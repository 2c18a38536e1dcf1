// The cost of the alarms on one tick of 时钟2: twenty rules of every kind read the boxes' texts
// and keep their holds, the readings wandering across their limits so that raises and clears
// happen on the way.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/alarm_rules.h"
#include "platform/number_text.h"

namespace {

std::vector<pemvora::history::AlarmRule> twentyRules() {
    const char* texts[] = {"v1=V>14.6",
                           "v2=V>14.6 for 2s clear V<14.4",
                           "v3=V<11.8 for 30s",
                           "v4=V>=13",
                           "v5=V<=12 clear V>=12.5",
                           "v6=V>14.2 for 5s",
                           "a1=A>5",
                           "a2=A>5 for 2s",
                           "a3=A<0.05 for 10s",
                           "a4=A>=2 clear A<1",
                           "a5=A>1.5 for 1s",
                           "a6=A<0.5",
                           "w1=W>60",
                           "w2=W>60 for 2s clear W<50",
                           "w3=W<1 for 5s",
                           "w4=W>=30",
                           "w5=W>45 for 3s",
                           "s1=silent for 10s",
                           "s2=silent for 1min",
                           "s3=silent for 2s"};
    std::vector<pemvora::history::AlarmRule> rules;
    for (const char* text : texts) {
        pemvora::history::ConditionError error;
        rules.push_back(*pemvora::history::parseAlarmRule(text, error));
    }
    return rules;
}

void twentyRulesPerTick(benchmark::State& state) {
    pemvora::history::Alarms alarms(twentyRules());
    std::int64_t raises = 0;
    const auto counted = alarms.changed.subscribe([&raises] { ++raises; });
    // A minute of a charger's readings going over and under the limits.
    std::array<std::string, 60> volts;
    std::array<std::string, 60> amps;
    std::array<std::string, 60> watts;
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double v = 11.5 + 3.5 * static_cast<double>(i) / 59.0;
        const double a = i % 20 < 10 ? 0.04 : 5.5;
        volts[i] = pemvora::platform::fixedDecimals(v, 3);
        amps[i] = pemvora::platform::fixedDecimals(a, 3);
        watts[i] = i % 30 == 29 ? "-OVLD-" : pemvora::platform::fixedDecimals(v * a, 2);
    }
    std::int64_t frames = 0;
    std::size_t second = 0;
    const pemvora::platform::LocalTime now{2027, 1, 3, 14, 30, 5};
    for (auto _ : state) {
        const std::size_t i = second++ % volts.size();
        // A frame every tick but one in fifteen, so that the silent rules count too.
        frames += i % 15 == 0 ? 0 : 1;
        alarms.tick(pemvora::history::TickReadings{.portOpen = true,
                                                   .portLosses = 0,
                                                   .framesDecoded = frames,
                                                   .fresh = true,
                                                   .volts = volts[i],
                                                   .amps = amps[i],
                                                   .watts = watts[i],
                                                   .ohms = "2.780"},
                    now);
    }
    benchmark::DoNotOptimize(raises);
    state.counters["changes per tick"] =
        benchmark::Counter(static_cast<double>(raises) / static_cast<double>(state.iterations()));
}
BENCHMARK(twentyRulesPerTick);

}  // namespace

BENCHMARK_MAIN();
