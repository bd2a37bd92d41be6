#pragma once

#include "screen_info.h"

namespace scriva {

// Displays and pointer as Qt's platform integration reports them.
class QtScreenInfo final : public ScreenInfo {
    Q_OBJECT
public:
    using ScreenInfo::ScreenInfo;

    QList<Display> getAllDisplays() override;
    QPointF getCursorScreenPoint() override;
};

}  // namespace scriva
