/*
 * Checks what a ProgressLine writes by comparing exact bytes. The first two tests hand it a stream
 * from capture() and state by a flag whether that stream counts as a terminal. The last one runs
 * the whole export command with its error stream on a pseudo-terminal and reads back from the
 * master side what a user would have seen.
 */
#include "tools/progress_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command_outcome.h"
#include "recorded_log.h"
#include "tools/export_command.h"

namespace pemvora::tools {
namespace {

// What a progress line writes for `count` files on a terminal or elsewhere, with a message
// between the second and the third.
std::string progressOf(std::size_t count, bool terminal) {
    // The line lives inside the lambda, so it is destroyed before capture() returns and whatever
    // its destructor writes is part of the result.
    return capture([&](std::FILE* to, std::FILE* /*unused*/) {
               ProgressLine line(to, "pemvora export", terminal);
               for (std::size_t i = 0; i < count; ++i) {
                   if (i == 2) {
                       line.wipe();
                       std::fputs("a message\n", to);
                   }
                   line.file(i, count, "/logs/QUMA2026122" + std::to_string(i) + ".csv");
               }
               return 0;
           })
        .out;
}

TEST(ProgressLineTest, WritesOverItselfOnATerminalForMoreThanAFewFiles) {
    // Carriage return goes back to column one and ESC [K erases from there to the end of the line.
    const std::string wipe = "\r\033[K";
    EXPECT_EQ(progressOf(4, true), wipe + "pemvora export: file 1 of 4: QUMA20261220.csv" + wipe +
                                       "pemvora export: file 2 of 4: QUMA20261221.csv" + wipe +
                                       "a message\n" + wipe +
                                       "pemvora export: file 3 of 4: QUMA20261222.csv" + wipe +
                                       "pemvora export: file 4 of 4: QUMA20261223.csv" + wipe);
    // The message is written only once i reaches 2, so this expectation also needs kFewFiles to be
    // at least 3.
    EXPECT_EQ(progressOf(ProgressLine::kFewFiles, true), "a message\n");
    EXPECT_EQ(progressOf(40, false), "a message\n");
}

TEST(ProgressLineTest, ALongNameIsCutSoTheLineNeverWraps) {
    const std::string out = capture([](std::FILE* to, std::FILE* /*unused*/) {
                                ProgressLine line(to, "pemvora plot", true);
                                line.file(0, 9, "/logs/" + std::string(200, 'x') + ".csv");
                                return 0;
                            }).out;
    // The folder is dropped and the name is held to 40 characters, 37 plus three dots; with the 27
    // before it the line takes 67 columns. Only one of nine files was announced, so the closing
    // wipe comes from the destructor.
    EXPECT_EQ(out, "\r\033[Kpemvora plot: file 1 of 9: " + std::string(37, 'x') + "...\r\033[K");
}

// `pemvora export` with its standard error on a pseudo-terminal shows the line and wipes it
// before its summary; through a file it shows none (the other export tests).
TEST(ProgressLineTest, ExportShowsItOnARealTerminal) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    // Raw mode turns off output processing; otherwise the terminal would turn each "\n" into
    // "\r\n" and the text expected below would not match.
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    // The stream now owns the slave descriptor, so fclose(err) closes it too.
    std::FILE* err = ::fdopen(slave, "w");
    ASSERT_NE(err, nullptr);
    std::FILE* out = std::tmpfile();
    // The same log five times is enough files for the line to appear; 2995 rows in all means 599
    // from each.
    const std::vector<std::string> args(5, kRecordedLog);
    EXPECT_EQ(runExport(args, out, err), 0);
    // Closing flushes the stream; what was written stays readable on the master.
    std::fclose(err);
    std::fclose(out);
    std::string shown;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // With no writer left and the master non-blocking, read returns zero or less once the buffer
    // is drained, which ends the loop instead of hanging the test.
    for (ssize_t n = 0; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    EXPECT_NE(shown.find("\r\033[Kpemvora export: file 5 of 5: QUMA20261222.csv\r\033[K"
                         "pemvora export: 2995 rows, 0 lines skipped\n"),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace pemvora::tools
