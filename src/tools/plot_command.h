#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace pemvora::tools {

// `pemvora plot FILE... [-o OUT.png|OUT.svg] [--size WxH] [--from HH:MM[:SS]]
// [--to HH:MM[:SS]] [--date YYYY-MM-DD]`: a picture of the daily logs (voltage and current,
// power, energy and charge over time). Without -o it goes beside the first file, named after it
// with .png. Needs no display. Returns the process exit code: 0, 1 when no line at all could be
// read or the picture could not be written, 2 for a usage error. Makes its own QGuiApplication
// unless one exists.
int runPlot(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
