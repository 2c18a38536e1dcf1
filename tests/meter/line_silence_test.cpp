/*
 * Drives a LineSilence through scripted one-second ticks and checks which lines it reports, on
 * which tick, and how many silences it counts. Scripts are built by repeating a tick and joining
 * the runs with +; said() plays them and gathers the lines. The object keeps its state between
 * ticks, so the order of the runs matters, and a fresh one is needed for each script.
 */
#include "meter/line_silence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pemvora::meter {
namespace {

// One tick of 时钟2 as the silence sees it.
struct Tick {
    bool open = true;
    std::int64_t newFrames = 0;  // frames decoded since the tick before
};

// The lines said over `ticks`, each with the tick it came on ("10: port 1 open but ...").
std::vector<std::string> said(LineSilence& silence, const std::vector<Tick>& ticks) {
    std::vector<std::string> lines;
    // tick() is handed a running total, not the frames of one tick, so a quiet second shows as an
    // unchanged total. It starts at 0, so a script that opens with quiet ticks is quiet from tick
    // 1.
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        frames += ticks[i].newFrames;
        const LineSilence::Change change = silence.tick(ticks[i].open, frames);
        if (change != LineSilence::Change::None) {
            // Ticks are numbered from 1: after 3 ticks with frames, the tenth quiet one is i = 12
            // and reads "13: ...".
            lines.push_back(std::to_string(i + 1) + ": " + silence.changeText("port 1", change));
        }
    }
    return lines;
}

std::vector<Tick> repeated(std::size_t count, Tick tick) {
    return std::vector<Tick>(count, tick);
}

// Takes `first` by value, so the named scripts stay untouched and chained + extends a temporary.
std::vector<Tick> operator+(std::vector<Tick> first, const std::vector<Tick>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

constexpr Tick kFrames{.open = true, .newFrames = 4};
constexpr Tick kQuiet{.open = true, .newFrames = 0};
constexpr Tick kClosed{.open = false, .newFrames = 0};

TEST(LineSilence, SaysOnceWhenAnOpenPortGoesTenSecondsWithoutAFrameAndWhenFramesComeBack) {
    // The closed-port row has 6 + 6 = 12 quiet ticks yet expects no line, so closing must restart
    // the count, not just pause it.
    const struct {
        const char* name;
        std::vector<Tick> ticks;
        std::vector<std::string> said;
        std::int64_t silences;
    } cases[] = {
        {"frames all along", repeated(30, kFrames), {}, 0},
        {"nine quiet seconds are no silence",
         repeated(3, kFrames) + repeated(9, kQuiet) + repeated(3, kFrames),
         {},
         0},
        {"the tenth quiet second is, said once however long it lasts",
         repeated(3, kFrames) + repeated(40, kQuiet),
         {"13: port 1 open but no frame for 10 s"},
         1},
        {"frames again, after the quiet seconds counted",
         repeated(3, kFrames) + repeated(25, kQuiet) + repeated(3, kFrames),
         {"13: port 1 open but no frame for 10 s", "29: port 1: frames again after 25 s"},
         1},
        {"a port opened on a line that never sends",
         repeated(2, kClosed) + repeated(12, kQuiet),
         {"12: port 1 open but no frame for 10 s"},
         1},
        {"a closed port is not silent, and its time does not count",
         repeated(2, kFrames) + repeated(6, kQuiet) + repeated(20, kClosed) + repeated(6, kQuiet),
         {},
         0},
        {"a silence that ends with the port lost ends without a word",
         repeated(12, kQuiet) + repeated(3, kClosed) + repeated(3, kFrames),
         {"10: port 1 open but no frame for 10 s"},
         1},
        {"each silence counts",
         repeated(11, kQuiet) + repeated(1, kFrames) + repeated(10, kQuiet) + repeated(1, kFrames),
         {"10: port 1 open but no frame for 10 s", "12: port 1: frames again after 11 s",
          "22: port 1 open but no frame for 10 s", "23: port 1: frames again after 10 s"},
         2},
    };
    for (const auto& c : cases) {
        LineSilence silence;
        // said() has to run first, as it plays the ticks that silences() then counts.
        EXPECT_EQ(said(silence, c.ticks), c.said) << c.name;
        EXPECT_EQ(silence.silences(), c.silences) << c.name;
    }
}

}  // namespace
}  // namespace pemvora::meter
