#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "platform/win32/event_loop.h"

namespace pemvora::platform::win32 {

// A serial line of Windows, receive only. Port n is the device \\.\COM<n> itself; it is opened
// exclusively, so a line another program holds is refused. A reader thread of its own waits for
// bytes and hands them into the event loop, where onReceived and onLost run.
class Win32SerialDevice final : public SerialDevice {
public:
    explicit Win32SerialDevice(EventLoop& loop) : loop_(loop) {}
    ~Win32SerialDevice() override;

    std::string open(int portNumber, int baudRate) override;
    void close() override;

    // Opens the device `name` ("COM7", "CNCA0") from now on whatever port number is asked for;
    // empty: port numbers again.
    void pinDevice(std::string name) { pinned_ = std::move(name); }
    // The device's name of the open line, or of the one last tried ("COM7").
    [[nodiscard]] const std::string& devicePath() const { return device_; }

private:
    // What the reader thread of one open line shares with the event loop. The loop ignores
    // what a reader hands in once its line was closed.
    struct Line {
        HANDLE handle = INVALID_HANDLE_VALUE;
        std::atomic<bool> closing{false};
    };

    std::string openDevice(const std::string& name, int baudRate);
    // The reader thread's work, on copies std::thread keeps: read until the line is closed
    // or fails.
    static void read(EventLoop& loop, const std::shared_ptr<Line>& line,
                     const std::wstring& dosName, const std::weak_ptr<Win32SerialDevice*>& owner);
    void lose();

    EventLoop& loop_;
    std::string pinned_;
    std::string device_;
    std::shared_ptr<Line> line_;
    std::thread reader_;
    // Lets a reader's hand-over find the device while this line is open; reset by close().
    std::shared_ptr<Win32SerialDevice*> self_;
};

}  // namespace pemvora::platform::win32
