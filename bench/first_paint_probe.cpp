// Spawns a program on the X display in $DISPLAY and prints the milliseconds from the spawn until
// its window shows painted on the screen: the largest viewable top-level window of at least AREA
// pixels whose pixels, sampled on every 4th row, are at least 90 % not black. The root window of
// the Xvfb server is black (-br), and a new window keeps what was under it until it paints. Each
// look sends one thin image request per sampled row and takes the replies in one round trip, some
// 0.3 ms: a grab of the whole screen took 4 to 6 ms of the X server's time, which then held up
// the very program it was timing, and let the probe see the window only every 6 to 8 ms. The
// program is then ended with SIGTERM. For bench/floor_cost.sh and bench/window_cost.sh.
// Usage: first_paint_probe AREA PROGRAM [ARGS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRowStep = 4;

struct Rect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    [[nodiscard]] long area() const { return static_cast<long>(width) * height; }
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The largest viewable child of the root, when it has at least `area` pixels.
std::optional<Rect> largestWindow(xcb_connection_t* connection, xcb_window_t root, long area) {
    const auto tree =
        own(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection, children[i]));
        geometries.push_back(xcb_get_geometry(connection, children[i]));
    }
    std::optional<Rect> best;
    for (int i = 0; i < count; ++i) {
        const auto state = own(xcb_get_window_attributes_reply(connection, attributes[i], nullptr));
        const auto geometry = own(xcb_get_geometry_reply(connection, geometries[i], nullptr));
        if (!state || !geometry || state->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        const Rect rect{geometry->x, geometry->y, geometry->width, geometry->height};
        if (rect.area() >= area && (!best || rect.area() > best->area())) {
            best = rect;
        }
    }
    return best;
}

// Whether at least 90 % of the pixels on every kRowStep-th row of `rect` (clipped to the screen)
// are not black.
bool painted(xcb_connection_t* connection, const xcb_screen_t& screen, Rect rect) {
    const int left = std::max<int>(rect.x, 0);
    const int right = std::min<int>(rect.x + rect.width, screen.width_in_pixels);
    const int top = std::max<int>(rect.y, 0);
    const int bottom = std::min<int>(rect.y + rect.height, screen.height_in_pixels);
    if (right <= left || bottom <= top) {
        return false;
    }
    std::vector<xcb_get_image_cookie_t> rows;
    for (int y = top; y < bottom; y += kRowStep) {
        rows.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root,
                                     static_cast<std::int16_t>(left), static_cast<std::int16_t>(y),
                                     static_cast<std::uint16_t>(right - left), 1, 0x00FFFFFF));
    }
    long lit = 0;
    long total = 0;
    for (const xcb_get_image_cookie_t cookie : rows) {
        const auto image = own(xcb_get_image_reply(connection, cookie, nullptr));
        if (!image) {
            return false;
        }
        // 24-bit depth comes as 32 bits a pixel.
        const auto* pixels =
            reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int count = std::min(right - left, xcb_get_image_data_length(image.get()) / 4);
        for (int x = 0; x < count; ++x) {
            lit += (pixels[x] & 0xFFFFFFu) != 0 ? 1 : 0;
        }
        total += right - left;
    }
    return lit * 10 >= total * 9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: first_paint_probe AREA PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const long area = std::stol(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("first_paint_probe: cannot connect to the display\n", stderr);
        return 1;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (largestWindow(connection, screen.root, area / 10)) {
        std::fputs("first_paint_probe: the screen is not clear\n", stderr);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    const auto deadline = start + std::chrono::seconds(20);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        const std::optional<Rect> window = largestWindow(connection, screen.root, area);
        shown = window && painted(connection, screen, *window);
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    if (!shown) {
        std::fputs("first_paint_probe: no window painted within 20 s\n", stderr);
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    return 0;
}
