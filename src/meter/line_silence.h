#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pemvora::meter {

// Seconds an open port may go without a decoded frame before it is called silent. The meter
// sends several frames a second, and the watchdog already zeroes the readings after 2 s without
// one; a pause of a few seconds (the meter switched between ranges, a USB adapter that stalls
// for a moment) is no fault worth a line. Ten seconds without a frame is: another program on the
// same line (a `cat` of root's, say) takes the bytes, or the meter is off or on another rate,
// and the log goes on with zeros that look like a meter at rest.
inline constexpr std::int64_t kSilentSeconds = 10;

// Tells, tick by tick of 时钟2 (one a second), when the open port stops delivering frames and
// when they come back, and counts the silences of the run. Only an open port can be silent: a
// closed or lost one says so itself, and its silence ends without a word.
class LineSilence {
public:
    enum class Change { None, FellSilent, FramesAgain };

    // One tick: whether 端口1 is open, and the frames decoded so far in the run.
    Change tick(bool portOpen, std::int64_t framesDecoded);

    [[nodiscard]] bool silent() const { return silent_; }
    // Times the port fell silent in this run.
    [[nodiscard]] std::int64_t silences() const { return silences_; }
    // Seconds (ticks) without a frame at the last FramesAgain.
    [[nodiscard]] std::int64_t lastSilenceSeconds() const { return lastSilenceSeconds_; }

    // What a change says, of the port `portName` ("port 1"): "port 1 open but no frame for
    // 10 s", "port 1: frames again after 25 s"; empty for None.
    [[nodiscard]] std::string changeText(std::string_view portName, Change change) const;

private:
    std::int64_t framesSeen_ = 0;
    std::int64_t quietTicks_ = 0;  // ticks of the open port without a new frame, in a row
    bool silent_ = false;
    std::int64_t silences_ = 0;
    std::int64_t lastSilenceSeconds_ = 0;
};

}  // namespace pemvora::meter
