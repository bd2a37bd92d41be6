/*
 * Keeps the start-at-login setting on Windows in the registry alone: each call goes straight to
 * the Run key helpers, and nothing is cached between calls.
 */
#include "start_at_login.h"
#include "win32/run_key.h"

#include <QDir>

namespace scriva {

namespace {

class RunKeyStartAtLogin : public StartAtLogin {
public:
    // Run entries take native separators: C:/a/b.exe is kept as C:\a\b.exe.
    explicit RunKeyStartAtLogin(const QString& executable)
        : m_executable(QDir::toNativeSeparators(executable).toStdWString()) {}

    bool enabled() const override { return win32::runEntryEnabled(kName); }
    bool setEnabled(bool enabled) override {
        return enabled ? win32::setRunEntry(kName, m_executable) : win32::removeRunEntry(kName);
    }

private:
    static constexpr const wchar_t* kName = L"Scriva";
    std::wstring m_executable;
};

}  // namespace

std::unique_ptr<StartAtLogin> StartAtLogin::create(const QString& executable) {
    return std::make_unique<RunKeyStartAtLogin>(executable);
}

}  // namespace scriva
