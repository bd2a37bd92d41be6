#pragma once

#include "screen_info.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace scriva {

// The display whose area holds the pointer (left and top edges inclusive,
// right and bottom exclusive, so that a shared edge belongs to one display);
// else the primary display; else the first. Nothing when there is none.
std::optional<Display> displayForPointer(const QList<Display>& displays, QPointF pointer);

// The top-left corner that centres a window of windowSize on the work area of
// the display that holds the pointer (its full area when it reports no work
// area). Nothing when there is no display at all.
std::optional<QPointF> centredPosition(QSizeF windowSize, const QList<Display>& displays, QPointF pointer);

}  // namespace scriva
