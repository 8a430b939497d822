// A widget's copy of a surface's frame buffer, kept up to date from the
// damaged rectangles only and painted from.
#pragma once

#include <tessel/tessel.hpp>

#include <QImage>
#include <QRect>
#include <QVector>

namespace tessel::qtwidget {

// Copies what changed in pixels into image (device pixels, premultiplied
// ARGB32 on both sides, so rows are copied as they are). When the buffer's
// size differs from the image's, the image is made anew at that size and the
// whole buffer copied. Returns the logical rectangles (device rectangles
// divided by scale, rounded outwards) that changed.
QVector<QRect> CopyDamage(const tessel::FrameBuffer& pixels, int scale, QImage& image);

// Draws the part of image that falls in target (logical pixels) with the
// image's own pixels, replacing what was there.
void DrawCopy(QPainter& painter, const QImage& image, const QRect& target);

}  // namespace tessel::qtwidget
