#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "app/window_layout.h"
#include "platform/color.h"
#include "process.h"
#include "scene.h"

namespace pemvora::e2e {

// An X server of its own on a free display number (Xvfb picks it and tells us), with xdotool
// to work the windows on it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const Scene& scene);
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // Ends the server as it would end itself, so that it removes its socket and lock file.
    ~VirtualDisplay();

    // Why no display can be had; empty when it runs.
    [[nodiscard]] const std::string& missing() const { return missing_; }
    [[nodiscard]] const std::string& name() const { return name_; }

    // Runs xdotool with `args` to its end; its standard output, or nullopt when it failed.
    std::optional<std::string> xdotool(const std::vector<std::string>& args) const;

private:
    const Scene& scene_;
    std::filesystem::path xdotool_;
    std::unique_ptr<Process> server_;
    std::string name_;
    std::string missing_;
};

// The monitor window on the virtual display, found where it is shown: the Linux window, or
// another program's window of the same title (the Windows build under wine).
class MeterWindow {
public:
    // The Linux window of the scene; `environment` comes on top of the scene's.
    MeterWindow(const Scene& scene, const VirtualDisplay& display,
                std::vector<std::string> environment = {});
    // The window that `process`, already started on the display, shows.
    MeterWindow(std::unique_ptr<Process> process, const VirtualDisplay& display);

    [[nodiscard]] bool found() const { return width_ > 0; }
    // `spot` of the client area in pixels from the screen's top left corner.
    [[nodiscard]] app::Point onScreen(app::Point spot) const {
        return app::Point{x_ + spot.x, y_ + spot.y};
    }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    Process& process() { return *process_; }

    void click(app::Point spot) const;
    void key(const std::string& keys) const;
    void type(const std::string& text) const;

private:
    void find();

    const VirtualDisplay& display_;
    std::unique_ptr<Process> process_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The `width` × `height` pixels of the window from `corner` on, as `pemvora screenshot` grabs
// the screen; a null image (and a test failure) when the grab failed.
QImage grab(const Scene& scene, const VirtualDisplay& display, const MeterWindow& window,
            app::Point corner, int width, int height);

// The colour of the pixel at `spot` of the window, as `pemvora screenshot` grabs the screen;
// nullopt when the grab failed.
std::optional<platform::Color> colourAt(const Scene& scene, const VirtualDisplay& display,
                                        const MeterWindow& window, app::Point spot);

// Waits until the status lamp shows `colour` on the screen; false when `timeout` (times
// kBusyMachineFactor) passes first.
bool waitForLamp(const Scene& scene, const VirtualDisplay& display, const MeterWindow& window,
                 platform::Color colour, std::chrono::milliseconds timeout);

}  // namespace pemvora::e2e
