#pragma once

// Start at sign-in on Windows, without Qt: the value under the current user's
// Run key that Explorer starts, and Task Manager's own switch for it.
#include <string>

namespace scriva::win32 {

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Task Manager's "Startup" tab: a binary value per Run entry whose first
// byte is odd when the user disabled the entry there.
inline constexpr const wchar_t* kStartupApprovedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// "C:\path with spaces\Scriva.exe" -> "\"C:\path with spaces\Scriva.exe\"".
std::wstring runCommand(const std::wstring& executable);

// The value exists, and Task Manager has not disabled it.
bool runEntryEnabled(const std::wstring& name);
// Writes the value (the quoted path) and lifts a Task Manager disable, since
// the user has just asked for it again.
bool setRunEntry(const std::wstring& name, const std::wstring& executable);
// Removes the value and Task Manager's record of it; absent counts as done.
bool removeRunEntry(const std::wstring& name);

}  // namespace scriva::win32
