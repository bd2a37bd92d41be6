#pragma once

#include "start_at_login.h"

namespace scriva {

// An entry in the XDG autostart folder ($XDG_CONFIG_HOME/autostart, by
// default ~/.config/autostart), which desktops run when the user signs in.
class XdgStartAtLogin : public StartAtLogin {
public:
    XdgStartAtLogin(QString autostartFolder, QString executable);

    static QString defaultFolder();
    QString entryPath() const;
    // The entry's Exec= value: the path quoted and escaped so that no
    // character of it (space, quote, $, `, \, %) reaches a shell or a
    // field code as anything but itself.
    static QString execValue(const QString& executable);

    bool enabled() const override;
    bool setEnabled(bool enabled) override;

private:
    QString m_folder;
    QString m_executable;
};

}  // namespace scriva
