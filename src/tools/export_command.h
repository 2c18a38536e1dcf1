#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace pemvora::tools {

// `pemvora export FILE... [--from HH:MM[:SS]] [--to HH:MM[:SS]] [--date YYYY-MM-DD]`: the daily
// logs as UTF-8 CSV on `out`, one row per data line with an ISO 8601 local timestamp and its
// offset from UTC. Problems and the count of skipped lines go to `err`. Returns the process
// exit code: 0, 1 when no line at all could be read, 2 for a usage error.
int runExport(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
