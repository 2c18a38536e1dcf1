/*
 * Turns the running count of decoded frames into one-time reports: tick compares it with the
 * previous tick's count, and changeText words the result.
 */
#include "meter/line_silence.h"

#include "platform/number_text.h"

namespace pemvora::meter {

LineSilence::Change LineSilence::tick(bool portOpen, std::int64_t framesDecoded) {
    const bool newFrames = framesDecoded != framesSeen_;
    // Updated even with the port closed, so frames counted by then don't look new once it opens.
    framesSeen_ = framesDecoded;
    if (!portOpen) {
        quietTicks_ = 0;
        silent_ = false;
        return Change::None;
    }
    if (newFrames) {
        const bool wasSilent = silent_;
        if (wasSilent) {
            // Includes the ticks before silence was declared: 25 quiet ticks give 25, not 15.
            lastSilenceSeconds_ = quietTicks_;
        }
        quietTicks_ = 0;
        silent_ = false;
        return wasSilent ? Change::FramesAgain : Change::None;
    }
    ++quietTicks_;
    // True once per silence, at the tenth quiet tick; quietTicks_ keeps counting afterwards.
    if (!silent_ && quietTicks_ >= kSilentSeconds) {
        silent_ = true;
        ++silences_;
        return Change::FellSilent;
    }
    return Change::None;
}

std::string LineSilence::changeText(std::string_view portName, Change change) const {
    switch (change) {
        case Change::FellSilent:
            return std::string(portName) + " open but no frame for " +
                   platform::intToText(kSilentSeconds) + " s";
        case Change::FramesAgain:
            return std::string(portName) + ": frames again after " +
                   platform::intToText(lastSilenceSeconds_) + " s";
        case Change::None:
            break;
    }
    return {};
}

}  // namespace pemvora::meter
