// The control's tooltip as a top-level window of its own (Qt::ToolTip): it
// shows the pixels of the surface's popup where the control placed it, takes
// no focus and lets the pointer through.
#pragma once

#include <tessel/tessel.hpp>

#include <QImage>
#include <QWidget>

namespace tessel::qtwidget {

class TooltipWindow : public QWidget {
public:
    explicit TooltipWindow(QWidget* owner);

    // Takes the popup's pixels (their damaged rectangles, or all of them when
    // the size changed) at the given device scale.
    void TakePixels(const tessel::FrameBuffer& pixels, int scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Shown;
};

}  // namespace tessel::qtwidget
