#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/monitor_binding.h"

namespace pemvora::tools {

// What `pemvora log` asks of the system it runs on: the monitor's platform objects and an event
// loop that runs until the user stops it. Qt's core event loop and the stop signals on Linux; a
// Win32 message loop and the console's Ctrl-C on Windows.
class LogHost {
public:
    LogHost() = default;
    LogHost(const LogHost&) = delete;
    LogHost& operator=(const LogHost&) = delete;
    virtual ~LogHost() = default;

    virtual app::MonitorBinding& binding() = 0;

    // Runs the event loop until a stop is asked for, stop() is called or, given `endMs`, that
    // many milliseconds have passed.
    virtual void runUntilStopped(std::optional<int> endMs) = 0;

    // Ends runUntilStopped() after the handler that calls it.
    virtual void stop() = 0;

    // Whether the user asked for the stop (a signal, Ctrl-C).
    [[nodiscard]] virtual bool stopWasAsked() const = 0;
};

// This system's host, ready to take stop requests from here on.
std::unique_ptr<LogHost> makeLogHost();

// What the help of `pemvora log` says differently on each system.
struct LogHostFacts {
    bool publishes;               // this build can publish to an MQTT broker
    bool portLinks;               // port n is found through COM<n> links and pemvora ports
    const char* deviceExample;    // what --device names
    const char* documentsFolder;  // where the daily log goes when beside the program it cannot
    const char* stopRequests;     // how a run without --for is ended
    const char* settingsFile;     // where the window's settings file is
};
const LogHostFacts& logHostFacts();

// This machine's host name, for the broker's default id.
std::string logHostName();

}  // namespace pemvora::tools
