/*
 * Copies popup pixels into an image the window keeps, from which later paint events redraw without
 * needing the frame buffer.
 */
#include "TooltipWindow.h"

#include "DamageCopy.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessel::qtwidget {

TooltipWindow::TooltipWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then skips erasing the background, so paintEvent must cover the exposed region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TooltipWindow::TakePixels(const tessel::FrameBuffer& pixels, int scale) {
    for (const QRect& r : CopyDamage(pixels, scale, Shown)) update(r);
}

void TooltipWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Replaces the destination pixels, alpha included, instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) DrawCopy(painter, Shown, r);
}

}  // namespace tessel::qtwidget
