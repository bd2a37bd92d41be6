#pragma once

#include "main_window.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace scriva {

// Ends the program with an exit code; the application ends the process at
// once, tests record the call.
using EndProgram = std::function<void(int exitCode)>;

// While the splash or the login screen is shown, a close request ends the
// program with exit code 0: nobody is signed in, so there is no state to
// write, and a person who does not want to sign in must still be able to
// close the window. Held by the screen's state; the connection ends with it.
class CloseEndsProgram {
public:
    CloseEndsProgram(QObject* context, MainWindow* window, EndProgram endProgram);
    ~CloseEndsProgram();
    CloseEndsProgram(const CloseEndsProgram&) = delete;
    CloseEndsProgram& operator=(const CloseEndsProgram&) = delete;

    void release();

private:
    QMetaObject::Connection m_connection;
};

}  // namespace scriva
