#include "screen_exit.h"

namespace scriva {

CloseEndsProgram::CloseEndsProgram(QObject* context, HomeWindow* window, EndProgram endProgram) {
    if (!window || !endProgram) return;
    m_connection = QObject::connect(window, &HomeWindow::closeRequested, context,
                                    [endProgram] { endProgram(0); });
}

CloseEndsProgram::~CloseEndsProgram() {
    release();
}

void CloseEndsProgram::release() {
    QObject::disconnect(m_connection);
}

}  // namespace scriva
