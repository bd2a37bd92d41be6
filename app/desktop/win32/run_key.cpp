/*
 * Works on two registry values of the same name under the current user: the command to start, and
 * a separate record that can switch it off. Setting or removing the command also deletes the
 * record, so an old switch-off does not outlive it.
 */
#include "run_key.h"

#include <windows.h>

namespace scriva::win32 {

namespace {

bool deleteValue(const wchar_t* key, const std::wstring& name) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::wstring runCommand(const std::wstring& executable) {
    return L"\"" + executable + L"\"";
}

bool runEntryEnabled(const std::wstring& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                     RRF_NOEXPAND, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    BYTE approved[12] = {};
    DWORD approvedSize = sizeof approved;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), RRF_RT_REG_BINARY,
                                        nullptr, approved, &approvedSize);
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        return approvedSize == 0 || (approved[0] & 1) == 0;
    }
    return true;
}

bool setRunEntry(const std::wstring& name, const std::wstring& executable) {
    const std::wstring command = runCommand(executable);
    // The size is in bytes and includes the terminating null: C:\a.exe is 10 characters once
    // quoted, so 22 bytes.
    const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command.c_str(), bytes) != ERROR_SUCCESS) {
        return false;
    }
    return deleteValue(kStartupApprovedKey, name);
}

bool removeRunEntry(const std::wstring& name) {
    // Two statements, not one && expression: a failure on the first value must not skip the
    // second.
    const bool run = deleteValue(kRunKey, name);
    const bool approved = deleteValue(kStartupApprovedKey, name);
    return run && approved;
}

}  // namespace scriva::win32
