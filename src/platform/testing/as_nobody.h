#pragma once

#include <functional>
#include <string>

namespace pemvora::testing {

// What `run` returns when an ordinary user runs it: in a child process, which drops root for
// good first (its groups, then group and user nobody) when the test runs as root, so that no
// folder's or device's mode lets it in where a user would be kept out; the test process keeps
// its rights. A child that could not drop root, or that ended otherwise than by returning,
// gives a text that says so instead.
std::string runAsNobody(const std::function<std::string()>& run);

}  // namespace pemvora::testing
