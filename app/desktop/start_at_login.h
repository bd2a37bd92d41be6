#pragma once

#include <QString>

#include <memory>

namespace scriva {

// Whether the desktop starts Scriva when the user signs in, in the desktop's
// own place for it (Windows: the Run key; Linux: the XDG autostart folder).
class StartAtLogin {
public:
    // For the program at `executable` (an absolute path).
    static std::unique_ptr<StartAtLogin> create(const QString& executable);

    virtual ~StartAtLogin() = default;
    // False also when the entry is there but the user switched it off in the
    // desktop's own settings (Windows: Task Manager's start-up list).
    virtual bool enabled() const = 0;
    // False when the setting could not be written.
    virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace scriva
