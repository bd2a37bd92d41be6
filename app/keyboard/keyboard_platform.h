#pragma once

#include "clipboard_paster.h"
#include "typing.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace scriva {

// Why typing cannot work in this session, as catalogue keys of a title and a text.
struct TypingUnavailable {
    QString titleKey;
    QString contentKey;
    bool operator==(const TypingUnavailable&) const = default;
};

// A desktop platform's part of keyboard output: where typed keys go (with
// their landing check), how texts are pasted, the layout guard, and why
// nothing can be typed. WindowsUtils and LinuxUtils; MacOSUtils offers nothing.
class KeyboardPlatform {
public:
    virtual ~KeyboardPlatform() = default;

    // Why nothing can be typed in this session now; nothing while typing works.
    // Asked again whenever it matters: a platform may find its way later (a
    // keycode that another copy gave back, say).
    virtual std::optional<TypingUnavailable> typingUnavailable() = 0;
    // Where typed characters go; null while typingUnavailable() says why.
    virtual std::shared_ptr<KeyEventSink> keySink() = 0;
    // How texts are pasted; null where they cannot be.
    virtual std::shared_ptr<ClipboardPaster> paster() { return nullptr; }

    // The layout guard: checks the foreground window's layout once until
    // re-armed; true when a switch to an English layout was requested (and
    // had its time to happen).
    virtual QCoro::Task<bool> switchKeyboardIfNecessary() { co_return false; }
    virtual void resetKeyboardCheck() {}
};

}  // namespace scriva
