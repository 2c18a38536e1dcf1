// Bytes per second through the frame decoder with the power and resistance readout, over a
// stream of valid frames with a little noise between them, as a meter on a long cable sends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "meter/frame_assembler.h"
#include "platform/testing/fake_clock.h"

namespace {

// Builds `frames` 14-byte frames back to back, with a stray byte after frames 0, 16, 32 and so on.
// The generator's fixed seed gives every run of one build the same digits, so timings compare like
// with like.
std::vector<std::uint8_t> meterStream(std::size_t frames) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> digit(0, 9);
    std::vector<std::uint8_t> bytes;
    for (std::size_t f = 0; f < frames; ++f) {
        // The marker cycles through 160, 161 and 162, that is 4, 3 and 2 voltage decimals; no
        // other byte of the stream reaches 160, so none can pass for a marker.
        bytes.push_back(static_cast<std::uint8_t>(0xA0 + f % 3));
        bytes.push_back(0x07);
        bytes.push_back(0x00);
        // Range byte 16 means 3 current decimals, 32 means 2; with the three markers, the scalings
        // repeat every 6 frames.
        bytes.push_back(f % 2 == 0 ? 0x10 : 0x20);
        for (int i = 0; i < 10; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(digit(random)));
        }
        if (f % 16 == 0) {
            bytes.push_back(0x33);  // a stray byte between frames
        }
    }
    return bytes;
}

void decodeStream(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = meterStream(1000);
    pemvora::testing::FakeClock clock;
    pemvora::platform::EditBox buffer{""};
    pemvora::platform::EditBox stamp{""};
    pemvora::platform::EditBox voltage{"0"};
    pemvora::platform::EditBox current{"0"};
    pemvora::platform::EditBox power{"0"};
    pemvora::platform::EditBox resistance{"0"};
    pemvora::meter::MeterGlobals globals;
    // Built once, outside the timed loop, after the boxes it is given, so they outlive it.
    pemvora::meter::MeterFrameAssembler assembler{
        pemvora::meter::MeterControls{.临时转换框 = buffer,
                                      .串口数据更新时间 = stamp,
                                      .电压显示框 = voltage,
                                      .电流显示框 = current,
                                      .功率显示框 = power,
                                      .电阻显示框 = resistance},
        globals, clock};
    for (auto _ : state) {
        for (const std::uint8_t byte : stream) {
            assembler(byte);
        }
        benchmark::DoNotOptimize(resistance.text());
    }
    // 1000 frames make 14,063 bytes per iteration: 14,000 of frames and 63 stray.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(decodeStream);

}  // namespace

BENCHMARK_MAIN();
