// Writes the characters the window draws from its own texts (app/window_glyphs.h) into FILE, for
// the build's cut of the window's faces.
// Usage: pemvora_window_glyphs FILE
#include <cstdio>

#include "app/offline_monitor.h"
#include "app/window_glyphs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pemvora_window_glyphs FILE\n", stderr);
        return 2;
    }
    const pemvora::app::OfflineMonitor offline;
    const std::string glyphs = pemvora::app::windowGlyphs(offline.monitor().form.曲线图控件1);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(glyphs.data(), 1, glyphs.size(), out) != glyphs.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
