#pragma once

#include <QString>

namespace scriva {

// The program's log file, for a user with a problem to send: every message
// of every category at info and above, time-stamped, in the user's own
// folder, kept to a few files of about maxBytes each (scriva.log, then
// scriva.1.log and so on, oldest last). Messages still reach the previous
// handler (the console). What is logged never holds a phone number, a
// dictated text or a key; the file only keeps what the categories write.
class LogFile {
public:
    // Windows: %LOCALAPPDATA%\Tarvena\Scriva\logs. Elsewhere, the user's state
    // folder: $XDG_STATE_HOME/Tarvena/Scriva/logs (~/.local/state without it).
    static QString folder();
    // Installs the file as the process's message handler; false (and the
    // console alone) when the folder cannot be made.
    static bool install(const QString& folder = LogFile::folder(), qint64 maxBytes = 1024 * 1024,
                        int files = 3);
    // The file being written, empty before install().
    static QString path();
};

}  // namespace scriva
