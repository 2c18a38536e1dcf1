#pragma once

// The frame of the benchmarks' yardstick windows: a top-level window of the monitor's client size
// (677 x 597) with the monitor's frame hints, titled TITLE.
#include <QWidget>

#include "app/window_layout.h"

inline void frameAsTheMonitor(QWidget& window, const char* title) {
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setWindowTitle(title);
    window.setFixedSize(pemvora::app::kClientWidth, pemvora::app::kClientHeight);
}
