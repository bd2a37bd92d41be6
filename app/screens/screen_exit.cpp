#include "screen_exit.h"

namespace scriva {

CloseEndsProgram::CloseEndsProgram(QObject* context, MainWindow* window, EndProgram endProgram) {
    if (!window || !endProgram) return;
    m_connection = QObject::connect(window, &MainWindow::closeRequested, context,
                                    [endProgram] { endProgram(0); });
}

CloseEndsProgram::~CloseEndsProgram() {
    release();
}

void CloseEndsProgram::release() {
    QObject::disconnect(m_connection);
}

}  // namespace scriva
