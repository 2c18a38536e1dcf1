#pragma once

#include <QPainter>
#include <QSize>
#include <string>

#include "recording/picture_format.h"
#include "recording/recording_plot.h"

namespace pemvora::recording::qt {

// The picture's layout is drawn for this size and scaled to any other, so text and lines keep
// their proportions (3200 x 1800 is the same picture, sharp on a high-density screen).
inline constexpr int kDesignWidth = 1600;
inline constexpr int kDesignHeight = 900;

// Draws the recording onto a painter whose device is `size` pixels: a title and a line of
// figures, then three panels over one time axis: voltage (red, left axis) and current (blue,
// right axis), power, and the energy and charge totals. A gap in the recording is a gap in
// the curves.
void paintRecording(QPainter& painter, QSize size, const RecordingPlot& plot);

// Writes the picture to `path` in `format`. Returns the empty text, or what went wrong.
std::string writeRecordingPicture(const std::string& path, PictureFormat format, QSize size,
                                  const RecordingPlot& plot);

}  // namespace pemvora::recording::qt
