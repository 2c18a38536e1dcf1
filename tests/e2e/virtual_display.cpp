/*
 * Runs the built window on an X server of its own and lets a test drive and look at it from
 * outside. The display comes first: its constructor finds both tools and starts the server, or
 * leaves the reason in missing_ and no display name. A MeterWindow then starts the program, or
 * takes one already started, and looks up the window's place, which turns window coordinates into
 * screen ones for clicks. Pixels come back through the program's own `screenshot` command, on
 * which colourAt and waitForLamp build. Scene, display and window are held by reference or passed
 * down, so they must outlive what is built on them.
 */
#include "virtual_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <QByteArray>

#include "app/main_form.h"

namespace pemvora::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The full path of `name` found along $PATH; empty when it is not there.
fs::path findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder) / name;
        // An empty entry, as in "/usr/bin::/bin", is passed over; it would otherwise give a path
        // relative to the current directory.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

VirtualDisplay::VirtualDisplay(const Scene& scene) : scene_(scene) {
    const fs::path xvfb = findProgram("Xvfb");
    xdotool_ = findProgram("xdotool");
    if (xvfb.empty() || xdotool_.empty()) {
        missing_ = xvfb.empty() ? "Xvfb is not installed" : "xdotool is not installed";
        return;
    }
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output, which Process sends to a file. -noreset keeps it from resetting when its
    // last client leaves, as each short xdotool run does.
    server_ = std::make_unique<Process>(
        xvfb,
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24", "-noreset",
                                 "-nolisten", "tcp"},
        scene.dir());
    // The newline ends the number, so waiting for it avoids reading half of one: "12\n" becomes
    // ":12".
    if (!waitUntil([this] { return server_->output().find('\n') != std::string::npos; }, 10s)) {
        missing_ = "Xvfb did not start: " + server_->errors();
        return;
    }
    const std::string number = server_->output();
    name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    // There is no server when a tool was missing. SIGTERM lets it clear away its own lock and
    // socket; if it outlasts the wait, Process's destructor kills it.
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(5s);
    }
}

std::optional<std::string> VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
    Process run(xdotool_, args, scene_.dir(), {"DISPLAY=" + name_});
    // A search waits for the window, which a loaded machine under the sanitizers may take
    // long to show.
    const std::optional<int> status = run.wait(30s);
    // A run that timed out gives nullopt, which also differs from 0, so it fails here too.
    // ADD_FAILURE marks the test failed but lets it go on, so callers must handle nullopt.
    if (status != 0) {
        ADD_FAILURE() << "xdotool failed: " << run.errors();
        return std::nullopt;
    }
    return run.output();
}

namespace {

std::unique_ptr<Process> startLinuxWindow(const Scene& scene, const VirtualDisplay& display,
                                          std::vector<std::string> environment) {
    environment.push_back("DISPLAY=" + display.name());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return std::make_unique<Process>(scene.meter(), std::vector<std::string>{}, scene.dir(),
                                     scene.environment(environment));
}

}  // namespace

MeterWindow::MeterWindow(const Scene& scene, const VirtualDisplay& display,
                         std::vector<std::string> environment)
    : MeterWindow(startLinuxWindow(scene, display, std::move(environment)), display) {}

MeterWindow::MeterWindow(std::unique_ptr<Process> process, const VirtualDisplay& display)
    : display_(display), process_(std::move(process)) {
    find();
}

void MeterWindow::find() {
    const std::optional<std::string> id =
        display_.xdotool({"search", "--sync", "--onlyvisible", "--name", "Pemvora"});
    if (!id) {
        return;
    }
    // The search may print several windows, one id to a line; the first is taken.
    const std::optional<std::string> geometry =
        display_.xdotool({"getwindowgeometry", "--shell", id->substr(0, id->find('\n'))});
    if (!geometry) {
        return;
    }
    std::istringstream lines(*geometry);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        const std::string key = line.substr(0, eq);
        int value = 0;
        if (eq != std::string::npos) {
            // Reads lines such as "X=112" into key "X" and value 112. Other keys fall through
            // unused.
            std::from_chars(line.data() + eq + 1, line.data() + line.size(), value);
        }
        if (key == "X") {
            x_ = value;
        } else if (key == "Y") {
            y_ = value;
        } else if (key == "WIDTH") {
            width_ = value;
        } else if (key == "HEIGHT") {
            height_ = value;
        }
    }
    // The window maps before it has drawn itself and set the focus; let it settle.
    std::this_thread::sleep_for(500ms);
}

void MeterWindow::click(app::Point spot) const {
    // With the window at x 112, a spot at x 40 is clicked at 152. One xdotool run does both steps,
    // so the click follows the finished move.
    display_.xdotool({"mousemove", "--sync", std::to_string(x_ + spot.x),
                      std::to_string(y_ + spot.y), "click", "1"});
    // xdotool returns once the click is sent, not once the program has acted on it.
    std::this_thread::sleep_for(200ms);
}

void MeterWindow::key(const std::string& keys) const {
    // No window is named, so the keys go to whichever has the focus; the same holds for type().
    display_.xdotool({"key", keys});
}

void MeterWindow::type(const std::string& text) const {
    display_.xdotool({"type", text});
}

QImage grab(const Scene& scene, const VirtualDisplay& display, const MeterWindow& window,
            app::Point corner, int width, int height) {
    const fs::path file = scene.dir() / "spot.png";
    const app::Point at = window.onScreen(corner);
    // Every grab in a scene uses this one file, so an earlier picture must go first, or a failed
    // run would pass it off as new.
    fs::remove(file);
    const Finished grabbed =
        runToEnd(scene.start({"screenshot", file.string(), "--rect",
                              std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                                  std::to_string(width) + "," + std::to_string(height)},
                             {"DISPLAY=" + display.name()}),
                 20s);
    QImage image = QImage::fromData(QByteArray::fromStdString(readFile(file)), "PNG");
    if (grabbed.status != 0 || image.isNull()) {
        ADD_FAILURE() << "no screenshot: " << grabbed.err;
        return {};
    }
    return image;
}

std::optional<platform::Color> colourAt(const Scene& scene, const VirtualDisplay& display,
                                        const MeterWindow& window, app::Point spot) {
    const QImage image = grab(scene, display, window, spot, 1, 1);
    if (image.isNull()) {
        return std::nullopt;
    }
    const QRgb pixel = image.pixel(0, 0);
    // Packs red into the low byte: red 255, green 128, blue 0 gives 0x0080FF.
    return static_cast<platform::Color>(qRed(pixel)) |
           static_cast<platform::Color>(qGreen(pixel)) << 8U |
           static_cast<platform::Color>(qBlue(pixel)) << 16U;
}

bool waitForLamp(const Scene& scene, const VirtualDisplay& display, const MeterWindow& window,
                 platform::Color colour, std::chrono::milliseconds timeout) {
    const app::Point lamp = app::clickPoint(*app::findControl(&app::MainForm::外形框1));
    const auto deadline = std::chrono::steady_clock::now() + timeout * kBusyMachineFactor;
    // Looks at least once, even with a zero timeout. Each look runs a whole process, which spaces
    // the tries without a sleep. A failed grab gives nullopt, which matches no colour, and has
    // already marked the test failed.
    do {
        if (colourAt(scene, display, window, lamp) == colour) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace pemvora::e2e
