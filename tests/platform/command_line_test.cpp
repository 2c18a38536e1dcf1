/*
 * Reads command lines built from small option tables and compares what reached the callbacks, and
 * what was refused, with the expected text. A line is first declared by chaining its options; read
 * then takes the words, passes values to the callbacks, returns the problem as a string (empty
 * when there is none) and sets the request to Run, Help or Version. Most tests share one declared
 * command whose callbacks write into a struct that is flattened to a string for comparison. Two
 * tests declare their own line, for repeatable options and for the whole-line check, and the
 * duration parser is called directly.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemvora::platform {
namespace {

// What a small command with every kind of option made of its command line.
struct Taken {
    bool record = false;
    bool stopwatch = false;
    std::string output;
    std::string port;
    std::vector<std::string> files;
};

// The callbacks hold a reference to `taken`, and the line is returned by value with them inside,
// so `taken` must outlive the returned line. The tests declare it before the call and look at it
// after read.
CommandLine testLine(Taken& taken) {
    CommandLine line("pemvora test", "usage: pemvora test\n");
    line.flag("record", 'r', [&taken] { taken.record = true; })
        .flag("stopwatch", 's', [&taken] { taken.stopwatch = true; })
        .option("output", 'o',
                [&taken](const std::string& value) {
                    // The value is stored before the answer is given; an empty string accepts it.
                    taken.output = value;
                    return std::string();
                })
        .option("port", 0,
                [&taken](const std::string& value) {
                    taken.port = value;
                    // A text returned here is what read is expected to return, word for word. Only
                    // "bad" is refused, so "-1" passes as a port and shows that the reader itself
                    // doesn't judge values.
                    return value == "bad" ? "--port needs a number, not 'bad'" : std::string();
                })
        .arguments([&taken](const std::string& value) {
            taken.files.push_back(value);
            return std::string();
        });
    return line;
}

// Flags come first as letters, then the two values, then each argument in brackets: record and
// stopwatch with output a.png and argument x give "rs o=a.png p= files: [x]". The brackets keep an
// empty argument visible as " []", apart from no argument at all.
std::string describe(const Taken& taken) {
    std::string text = std::string(taken.record ? "r" : "") + (taken.stopwatch ? "s" : "") +
                       " o=" + taken.output + " p=" + taken.port + " files:";
    for (const std::string& file : taken.files) {
        text += " [" + file + "]";
    }
    return text;
}

// A repeatable option takes each of its values in order, in every spelling; the others are
// still refused twice beside it.
TEST(CommandLineTest, ARepeatableOptionTakesEveryValue) {
    std::vector<std::string> values;
    std::string output;
    CommandLine line("pemvora test", "usage: pemvora test\n");
    line.repeatable("alarm", 'a',
                    [&values](const std::string& value) {
                        values.push_back(value);
                        return value == "bad" ? "--alarm 'bad' is bad" : std::string();
                    })
        .option("output", 'o', [&output](const std::string& value) {
            output = value;
            return std::string();
        });
    CommandLine::Request request = CommandLine::Request::Run;
    // One value in each spelling: the next word, the rest of the short option's word, and after
    // '='. In "--alarm=y=W>3" only the first '=' splits, so the value keeps its own: "y=W>3".
    const std::vector<std::string> args = {"--alarm", "x=V>1", "-aA>2", "--alarm=y=W>3", "-o", "f"};
    EXPECT_EQ(line.read(args, request), "");
    EXPECT_EQ(values, (std::vector<std::string>{"x=V>1", "A>2", "y=W>3"}));
    EXPECT_EQ(output, "f");
    // The callback only appends, so the first read's three values would otherwise stay.
    values.clear();
    // The first value is accepted and the second refused: the callback judges each value on its
    // own.
    const std::vector<std::string> bad = {"--alarm", "x=V>1", "--alarm", "bad"};
    EXPECT_EQ(line.read(bad, request), "--alarm 'bad' is bad");
    const std::vector<std::string> twice = {"--alarm", "x", "-o", "f", "-o", "g"};
    EXPECT_EQ(line.read(twice, request), "-o was given twice");
}

// A duration option's value within the option's range, or the problem the usage error names:
// what the forms are when the text is no duration, the range when it is one out of it.
TEST(CommandLineTest, TakesADurationWithinItsRange) {
    struct Case {
        const char* value;
        double min;
        double max;
        double seconds;       // when taken
        const char* problem;  // "" when taken
    };
    const char* const forms = "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not ";
    // Both bounds belong to the range: 2000000s passes at a maximum of 2e6 and 0.01 at a minimum
    // of 0.01. 556h is 556 x 3600 = 2001600 s, just over the maximum. A number without a unit
    // counts as seconds, yet "1h30" is refused, since its last part has no unit.
    const Case cases[] = {
        {"10", 0, 2e6, 10, ""},
        {"1e1", 0, 2e6, 10, ""},
        {"2.5", 0, 2e6, 2.5, ""},
        {"0", 0, 2e6, 0, ""},
        {"10min", 0, 2e6, 600, ""},
        {"1h30min", 0, 2e6, 5400, ""},
        {"2000000s", 0, 2e6, 2e6, ""},
        {"0.01", 0.01, 1e8, 0.01, ""},
        {"10 parsecs", 0, 2e6, 0, "'10 parsecs'"},
        {"-5s", 0, 2e6, 0, "'-5s'"},
        {"", 0, 2e6, 0, "''"},
        {"1h30", 0, 2e6, 0, "'1h30'"},
        {"inf", 0, 2e6, 0, "'inf'"},
        {"556h", 0, 2e6, 0, "--for needs a duration of at most 2000000 s, not '556h'"},
        {"0", 0.01, 1e8, 0, "--for needs a duration of at least 0.01 s, not '0'"},
        {"0.001s", 0.01, 1e8, 0, "--for needs a duration of at least 0.01 s, not '0.001s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // -1 lies outside every range in the table, so a write to `seconds` on a refused value
        // would show.
        double seconds = -1;
        const std::string problem = takeDuration("--for", c.value, c.min, c.max, seconds);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        } else {
            // A problem that starts with a quote is only the tail of the message about forms:
            // "'1h30'" is compared as "--for needs a duration such as ..., not '1h30'". The range
            // messages stand in the table in full.
            const std::string expected =
                c.problem[0] == '\'' ? forms + std::string(c.problem) : std::string(c.problem);
            EXPECT_EQ(problem, expected);
            EXPECT_EQ(seconds, -1) << "a refused value leaves the seconds as they were";
        }
    }
}

TEST(CommandLineTest, ReadsEveryGnuSpelling) {
    struct Case {
        std::vector<std::string> args;
        const char* taken;
    };
    // In a word of short options, the flags are taken up to the first option that needs a value,
    // which gets the rest of the word: "-rsoa.png" is r, s, then o with "a.png". With nothing
    // left, as in "-ro", the value is the next word.
    const Case cases[] = {
        {{"--output", "a.png"}, " o=a.png p= files:"},
        {{"--output=a.png"}, " o=a.png p= files:"},
        {{"--output=a=b.png"}, " o=a=b.png p= files:"},  // the first '=' splits
        {{"--output="}, " o= p= files:"},                // an empty value, given
        {{"-o", "a.png"}, " o=a.png p= files:"},
        {{"-oa.png"}, " o=a.png p= files:"},
        {{"-rs"}, "rs o= p= files:"},
        {{"-rsoa.png", "x"}, "rs o=a.png p= files: [x]"},
        {{"-ro", "a.png"}, "r o=a.png p= files:"},
        // A value is taken as it stands, even when it looks like an option.
        {{"--port", "-1"}, " o= p=-1 files:"},
        {{"-o", "--record"}, " o=--record p= files:"},
        // Options and arguments mix; "--" ends the options; "-" is an argument.
        {{"a", "--record", "b"}, "r o= p= files: [a] [b]"},
        {{"--record", "--", "--stopwatch", "-o", "--"}, "r o= p= files: [--stopwatch] [-o] [--]"},
        {{"-", "-r"}, "r o= p= files: [-]"},
        {{""}, " o= p= files: []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Taken taken;
        // Starts as Help so that the Run expected below must have been written by read.
        CommandLine::Request request = CommandLine::Request::Help;
        EXPECT_EQ(testLine(taken).read(c.args, request), "");
        EXPECT_EQ(request, CommandLine::Request::Run);
        EXPECT_EQ(describe(taken), c.taken);
    }
}

TEST(CommandLineTest, SaysWhatIsWrongWithALine) {
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    // In "-platform" the first letter is no short option (port has none) and the whole word is
    // named; in "-rx" r is known, so only '-x' is. In the last case the refused port stands first,
    // yet the unknown option is told: a mistake in the line's form goes ahead of a value its
    // callback refuses.
    const Case cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"--colour=red"}, "unknown option '--colour'"},
        {{"--out", "a.png"}, "unknown option '--out'"},  // never abbreviated
        {{"-x"}, "unknown option '-x'"},
        {{"-platform"}, "unknown option '-platform'"},  // one word, not -p -l -a ...
        {{"-rx"}, "unknown option '-x'"},
        {{"--record=yes"}, "--record takes no value"},
        {{"--output"}, "missing value after --output"},
        {{"-o"}, "missing value after -o"},
        {{"-ro"}, "missing value after -o"},
        {{"--port", "bad"}, "--port needs a number, not 'bad'"},
        {{"--port=bad"}, "--port needs a number, not 'bad'"},
        // Each option once, whatever its spelling; the second spelling is named.
        {{"-r", "--record"}, "--record was given twice"},
        {{"-rr"}, "-r was given twice"},
        {{"--output=a", "-ob"}, "-o was given twice"},
        {{"-o", "a", "--output", "a"}, "--output was given twice"},
        // The first problem is the one told.
        {{"--colour", "--port", "bad"}, "unknown option '--colour'"},
        {{"--port", "bad", "--colour"}, "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Taken taken;
        CommandLine::Request request = CommandLine::Request::Help;
        EXPECT_EQ(testLine(taken).read(c.args, request), c.problem);
        // The request is Run for a refused line too, so a caller has to look at the returned
        // problem before it runs anything.
        EXPECT_EQ(request, CommandLine::Request::Run);
    }
}

TEST(CommandLineTest, HelpAndVersionAnywhereBeforeTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Request request;
    };
    using R = CommandLine::Request;
    // Help is found inside a group of short flags and after an unknown option, but not where the
    // word is an option's value or follows "--".
    const Case cases[] = {
        {{"--help"}, R::Help},
        {{"a", "-h"}, R::Help},
        {{"-rh"}, R::Help},
        {{"--colour", "--help"}, R::Help},  // a broken line still gets its help
        {{"--version"}, R::Version},
        {{"-V"}, R::Version},
        {{"--", "--help"}, R::Run},  // a file named --help
        {{"-o", "--help"}, R::Run},  // an output named --help
        {{"--help=yes"}, R::Help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Taken taken;
        // Only the request is compared here; the returned problem is dropped, because some of
        // these lines, such as "--colour --help", are broken as well.
        CommandLine::Request request = CommandLine::Request::Run;
        (void)testLine(taken).read(c.args, request);
        EXPECT_EQ(request, c.request);
    }
}

TEST(CommandLineTest, ACommandWithoutArgumentsRefusesOneAndChecksTheWholeLine) {
    bool record = false;
    CommandLine line("pemvora test", "usage\n");
    // The 0 gives the flag no short letter. The check sees the line as a whole, through what the
    // callbacks stored, and so can miss an option that was never given.
    line.flag("record", 0, [&record] { record = true; }).check([&record]() -> std::string {
        return record ? std::string() : "--record is required";
    });
    CommandLine::Request request = CommandLine::Request::Run;
    // --record is given, so the check has nothing to say and the argument is the one problem.
    EXPECT_EQ(line.read(std::vector<std::string>{"--record", "a"}, request),
              "unexpected argument 'a'");
    // Both reads share this variable; left true by the first, it would satisfy the check on the
    // empty line.
    record = false;
    EXPECT_EQ(line.read(std::vector<std::string>{}, request), "--record is required");
}

}  // namespace
}  // namespace pemvora::platform
