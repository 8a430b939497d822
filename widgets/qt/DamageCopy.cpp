/*
 * Keeps a QImage in step with a frame buffer and paints from it. CopyDamage either drops the
 * image, rebuilds it whole or copies only the damaged rectangles, and returns the logical areas to
 * repaint. The scale it stores as the image's device pixel ratio is what DrawCopy later uses to
 * turn logical rectangles back into device pixels.
 */
#include "DamageCopy.h"

#include <QPainter>

#include <cstring>

namespace tessel::qtwidget {

namespace {

// The image's size in logical pixels (Qt 6 says so itself).
QSize LogicalSizeOf(const QImage& image) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    return image.deviceIndependentSize().toSize();
#else
    return (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
#endif
}

// Left and top round down, right and bottom round up, so partly covered logical pixels count: at
// scale 2, X 3 and width 4 give left 1, right 4, width 3.
QRect ToLogical(const tessel::Rect& r, int scale) {
    const int left = r.X / scale;
    const int top = r.Y / scale;
    const int right = (r.X + r.WidthPx + scale - 1) / scale;
    const int bottom = (r.Y + r.HeightPx + scale - 1) / scale;
    return QRect(left, top, right - left, bottom - top);
}

// Goes row by row because the buffer's stride may differ from the image's. The rectangle must
// already lie inside both, as nothing is checked here.
void CopyRows(const tessel::FrameBuffer& pixels, const tessel::Rect& r, QImage& image) {
    const auto* source = reinterpret_cast<const uchar*>(pixels.Pixels);
    const std::size_t rowBytes = std::size_t(r.WidthPx) * 4;
    for (int y = r.Y; y < r.Y + r.HeightPx; ++y)
        std::memcpy(image.scanLine(y) + std::size_t(r.X) * 4,
                    source + std::size_t(y) * std::size_t(pixels.StrideBytes) + std::size_t(r.X) * 4, rowBytes);
}

}  // namespace

QVector<QRect> CopyDamage(const tessel::FrameBuffer& pixels, int scale, QImage& image) {
    QVector<QRect> changed;
    if (pixels.Pixels == nullptr || pixels.WidthPx <= 0 || pixels.HeightPx <= 0) {
        if (!image.isNull()) changed.push_back(QRect(QPoint(0, 0), LogicalSizeOf(image)));
        image = QImage();
        return changed;
    }
    const tessel::Rect whole{0, 0, pixels.WidthPx, pixels.HeightPx};
    if (image.width() != pixels.WidthPx || image.height() != pixels.HeightPx) {
        // The old area is measured before the image is replaced, while its old size and ratio can
        // still be read.
        if (!image.isNull()) changed.push_back(QRect(QPoint(0, 0), LogicalSizeOf(image)));
        image = QImage(pixels.WidthPx, pixels.HeightPx, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        CopyRows(pixels, whole, image);
        changed.push_back(ToLogical(whole, scale));
        return changed;
    }
    image.setDevicePixelRatio(scale);
    for (const tessel::Rect& r : pixels.Damage) {
        // The surface keeps its damage inside the buffer; a rectangle that is
        // not is clipped rather than trusted.
        const int left = std::max(r.X, 0);
        const int top = std::max(r.Y, 0);
        const int right = std::min(r.X + r.WidthPx, pixels.WidthPx);
        const int bottom = std::min(r.Y + r.HeightPx, pixels.HeightPx);
        // A rectangle that is empty or wholly outside ends up here: X -3 with width 2 gives left
        // 0, right -1.
        if (right <= left || bottom <= top) continue;
        const tessel::Rect clipped{left, top, right - left, bottom - top};
        CopyRows(pixels, clipped, image);
        changed.push_back(ToLogical(clipped, scale));
    }
    return changed;
}

void DrawCopy(QPainter& painter, const QImage& image, const QRect& target) {
    if (image.isNull()) return;
    const int scale = int(image.devicePixelRatio());
    const QRect logical = target & QRect(QPoint(0, 0), LogicalSizeOf(image));
    if (logical.isEmpty()) return;
    // At scale 2, logical x 5 and width 10 read device x 10 and width 20.
    const QRect source(logical.x() * scale, logical.y() * scale, logical.width() * scale, logical.height() * scale);
    painter.drawImage(logical, image, source);
}

}  // namespace tessel::qtwidget
