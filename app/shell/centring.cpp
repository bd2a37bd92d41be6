/*
 * Works out where a window's top-left corner goes so that the window sits centred on one display.
 * centredPosition lets displayForPointer choose the display and then does the arithmetic; neither
 * keeps state or moves a window.
 */
#include "centring.h"

namespace scriva {

namespace {

// QRectF::contains would also accept points on the right and bottom edges.
bool holds(const QRectF& area, QPointF point) {
    return point.x() >= area.left() && point.x() < area.left() + area.width() &&
           point.y() >= area.top() && point.y() < area.top() + area.height();
}

}  // namespace

std::optional<Display> displayForPointer(const QList<Display>& displays, QPointF pointer) {
    for (const Display& display : displays) {
        if (holds(display.bounds, pointer)) return display;
    }
    for (const Display& display : displays) {
        if (display.primary) return display;
    }
    if (!displays.isEmpty()) return displays.first();
    return std::nullopt;
}

std::optional<QPointF> centredPosition(QSizeF windowSize, const QList<Display>& displays, QPointF pointer) {
    const std::optional<Display> display = displayForPointer(displays, pointer);
    if (!display) return std::nullopt;
    const QRectF area = display->workArea && !display->workArea->isEmpty() ? *display->workArea : display->bounds;
    // A 400 by 300 window on a 1920 by 1040 area at (0, 0) gets (760, 370).
    return QPointF(area.left() + area.width() / 2 - windowSize.width() / 2,
                   area.top() + area.height() / 2 - windowSize.height() / 2);
}

}  // namespace scriva
