#pragma once

#include <filesystem>
#include <string>

namespace pemvora::platform::mqtt {

// True in the copy of a test program that runTestInPrivateNetwork started.
bool inPrivateNetwork();

// How that copy ended.
struct PrivateRun {
    std::string unavailable;  // why no network of its own could be made; empty when the copy ran
    int status = -1;          // its exit status, or 128 + the signal that ended it
};

// Runs the current test again, in a new process with a network of its own: a loopback, up, and
// nothing else, and `resolvConf` in place of /etc/resolv.conf. So the copy may serve names on
// 127.0.0.1:53 and have the system's resolver ask it, without privileges (it is root in a user
// namespace of its own) and without touching the machine's network. Waits for the copy's end;
// its output goes where this program's goes.
PrivateRun runTestInPrivateNetwork(const std::filesystem::path& resolvConf);

}  // namespace pemvora::platform::mqtt
