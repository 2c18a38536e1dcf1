/*
 * Turns the meter's raw bytes into text lines by passing them through a monitor's port and copying
 * its boxes whenever the resistance box changes. runDecode first offers a named FILE to the live
 * serial path and, if that declines, reads it or standard input in chunks; decodeReadings decodes
 * bytes already in memory. Both use one decoder for the whole stream, so every piece meets the
 * state the previous one left. The lines gather in a buffer that has to be emptied after feeding.
 */
#include "tools/decode_command.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "app/offline_monitor.h"
#include "platform/command_line.h"
#include "platform/text_ops.h"
#include "tools/decode_input.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;

namespace {

constexpr const char* kUsage =
    "usage: pemvora decode [--] [FILE]\n"
    "\n"
    "Reads a raw byte stream captured from the meter (for example with\n"
    "'cat /dev/ttyUSB0 > capture.bin') from FILE, or from standard input without FILE,\n"
    "and prints one line per decoded frame: voltage (V), current (A), power (W) and\n"
    "resistance (ohm), as the monitor shows them, joined by commas:\n"
    "\n"
    "    12.345,1.234,15.234,10.004\n"
    "\n"
    "When FILE is a serial device or a pseudo-terminal (such as the device of 'pemvora sim'),\n"
    "it is set raw at 2400 baud 8N1 and each reading is printed as its frame arrives, until\n"
    "Ctrl-C or until the device goes away. A line that another program holds (the monitor,\n"
    "'pemvora log') is refused as the monitor refuses it: in use by another program.\n"
    "\n";
constexpr const char* kUsageOptions =
    "  FILE          the capture or the serial device; - or none: standard input\n"
    "  --            what follows is FILE, even when it begins with -\n";

// Feeds bytes into a monitor of its own and collects a line each time the readout runs. The
// bytes come from the file, not from a port, and nothing ticks, so nothing is logged.
class HeadlessDecoder {
public:
    // The subscribed callback holds `this`, so a decoder has to stay at the address where it was
    // built.
    HeadlessDecoder()
        : subscription_(
              monitor_.monitor().form.电阻显示框.changed.subscribe([this] { collect(); })) {}

    // Callers fetch the lines as soon as this returns, so they rely on the readout running inside
    // the call.
    void feed(std::span<const unsigned char> bytes) {
        monitor_.monitor().form.端口1.receive(bytes);
    }

    // The lines collected since the last call, each ended by "\n".
    std::string take() { return std::exchange(lines_, {}); }

    // Writes the lines collected since the last call to `out`, and keeps the room they took.
    void writeTo(std::FILE* out) {
        std::fwrite(lines_.data(), 1, lines_.size(), out);
        // Flushed after each piece, so a reading reaches a pipe or file when it is decoded, not
        // when the stdio buffer fills.
        std::fflush(out);
        lines_.clear();
    }

private:
    // The readout writes the resistance box last, once per decoded frame.
    void collect() {
        const app::MainForm& form = monitor_.monitor().form;
        for (const platform::EditBox* box :
             {&form.电压显示框, &form.电流显示框, &form.功率显示框}) {
            lines_.append(box->textView());
            lines_.push_back(',');
        }
        lines_.append(form.电阻显示框.textView());
        lines_.push_back('\n');
    }

    // The order of these members matters: subscription_ comes last, so it is built once the
    // monitor and the buffer exist and is dropped before either is destroyed.
    app::OfflineMonitor monitor_;
    std::string lines_;
    platform::Notifier::Subscription subscription_;
};

}  // namespace

std::vector<std::string> decodeReadings(std::span<const unsigned char> bytes) {
    HeadlessDecoder decoder;
    decoder.feed(bytes);
    std::vector<std::string> lines;
    const std::string text = decoder.take();
    for (std::size_t start = 0; start < text.size();) {
        // The search cannot fail, since collect() ends every line with "\n". For "1,2,3,4\n" (8
        // characters) end is 7, the line is the first 7 characters, and start becomes 8, which
        // ends the loop.
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int runDecode(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    std::optional<std::string> file;
    CommandLine line("pemvora decode", std::string(kUsage) + kUsageOptions + kHelpOptions);
    line.arguments([&file](const std::string& value) -> std::string {
        // Tests whether a FILE was given, not its text, so an empty argument counts as one and a
        // second is still refused.
        if (file) {
            return "unexpected argument " + platform::quotedValue(value) +
                   ": decode reads one FILE";
        }
        file = value;
        return {};
    });
    if (const std::optional<int> status = line.parse(args, out, err)) {
        return *status;
    }
    // A file really named "-" can be reached as "./-".
    const bool fromStdin = !file || *file == "-";
    const std::string name = fromStdin ? std::string("standard input") : *file;
    HeadlessDecoder decoder;
    if (!fromStdin) {
        const BytesSink feed = [&decoder, out](std::span<const unsigned char> bytes) {
            decoder.feed(bytes);
            decoder.writeTo(out);
        };
        // Tried before the plain open because the loop below prints only after a full chunk or the
        // end of input: at 2400 baud 8N1, 240 bytes a second, 65536 bytes would take about 273 s.
        // No status means an ordinary file.
        if (const std::optional<int> status = decodeLiveLine(*file, feed, err)) {
            return *status;
        }
    } else {
        // Has to happen before the first read, or bytes already read could have been translated.
        readStandardInputAsBytes();
    }
    std::FILE* in = fromStdin ? stdin : openBytesFile(*file);
    if (in == nullptr) {
        std::fprintf(err, "pemvora decode: cannot open %s: %s\n", name.c_str(),
                     std::strerror(errno));
        return 2;
    }
    std::vector<unsigned char> chunk(1 << 16);
    int status = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        // n can be 0: a capture of exactly 131072 bytes gives two full chunks, then an empty one
        // that ends the loop.
        decoder.feed(std::span<const unsigned char>(chunk.data(), n));
        decoder.writeTo(out);
        // fread returns a short count only at the end or on an error, and ferror tells which.
        // Readings decoded before an error are already printed.
        if (n < chunk.size()) {
            if (std::ferror(in) != 0) {
                std::fprintf(err, "pemvora decode: cannot read %s: %s\n", name.c_str(),
                             std::strerror(errno));
                status = 2;
            }
            break;
        }
    }
    // Only a file opened here is closed; stdin belongs to the process.
    if (!fromStdin) {
        std::fclose(in);
    }
    return status;
}

}  // namespace pemvora::tools
