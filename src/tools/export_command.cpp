/*
 * Streams daily log records into CSV text, gathering rows in one string that is written out
 * whenever it grows large. The log reader drives the work through callbacks: one takes each
 * record, one each message, and one announces the file being read. Rows go to `out` and everything
 * else to `err`, so redirected output holds nothing but CSV.
 */
#include "tools/export_command.h"

#include "platform/number_text.h"
#include "platform/time_zone.h"
#include "recording/csv_export.h"
#include "tools/progress_line.h"
#include "tools/recording_options.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;

namespace {

constexpr const char* kUsage =
    "usage: pemvora export [--from HH:MM[:SS]] [--to HH:MM[:SS]] [--date YYYY-MM-DD] [--] FILE...\n"
    "\n"
    "Writes the daily logs QUMA<year><month><day>.csv (GBK, times such as 14时30分5秒)\n"
    "to standard output as UTF-8 CSV with dated times:\n"
    "\n"
    "  time,voltage_V,current_A,power_W,resistance_ohm,energy_Wh,charge_Ah\n"
    "  2024-03-15T14:30:05+08:00,12.345,1.234,15.234,10.004,0.1234,0.0100\n"
    "\n"
    "The values are the log's texts; -OVLD- becomes an empty field. A line that is not a\n"
    "whole data line is skipped; standard error names the first few and tells how many.\n"
    "\n";
constexpr const char* kUsageEnd =
    "\n"
    "Exit code 0, or 1 when no line at all could be read, 2 for a usage error.\n";

// Rows are written in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

int runExport(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    RecordingArgs parsed;
    CommandLine line("pemvora export",
                     std::string(kUsage) + kRecordingOptionsUsage + kHelpOptions + kUsageEnd);
    // The options have to be registered before parse, which fills `parsed` through them.
    parsed.addTo(line);
    if (const std::optional<int> status = line.parse(args, out, err)) {
        return *status;
    }

    // Over more than a few files, a line on the terminal says which is being read.
    ProgressLine progress(err, "pemvora export", isTerminal(err));
    parsed.read.onFile = [&progress](std::size_t index, std::size_t count,
                                     const std::string& path) {
        progress.file(index, count, path);
    };
    // Declared before the exporter built on it, so it is also destroyed after it.
    const platform::SystemTimeZone zone;
    recording::CsvExport csv(zone);
    // The header starts in the same buffer as the rows, so an export without a single record still
    // writes it.
    std::string rows = std::string(recording::kCsvHeader) + "\r\n";
    const recording::ReadTotals totals = recording::readLogs(
        parsed.files, parsed.read,
        [&](const recording::Record& record) {
            csv.appendRow(record, rows);
            // Checked after a whole row is appended, so a piece may run slightly over 1048576
            // bytes but no row is split between writes. With rows like the usage text's sample,
            // about 66 characters, a piece holds some 15,000 of them.
            if (rows.size() >= kFlushBytes) {
                std::fwrite(rows.data(), 1, rows.size(), out);
                rows.clear();
            }
        },
        [err, &progress](const std::string& message) {
            // The progress text is removed first, or the message would land on the same terminal
            // line.
            progress.wipe();
            std::fprintf(err, "pemvora export: %s\n", message.c_str());
        });
    progress.wipe();
    // Writes what remains below the flush size; for a small export this is the only write.
    std::fwrite(rows.data(), 1, rows.size(), out);
    std::fflush(out);
    if (totals.records == 0) {
        std::fputs("pemvora export: no data lines were read\n", err);
    }
    std::fprintf(err, "pemvora export: %s rows, %s lines skipped\n",
                 platform::intToText(totals.records).c_str(),
                 platform::intToText(totals.skipped).c_str());
    // Skipped lines alone don't make the export fail: 1000 rows with 5 lines skipped gives 0,
    // while no rows gives 1 even though the header was written.
    return totals.records > 0 ? 0 : 1;
}

}  // namespace pemvora::tools
