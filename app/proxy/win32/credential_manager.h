#pragma once

// Generic credentials of the current user in Windows Credential Manager,
// without Qt: one user name and one secret under a target name. They are
// kept for this computer only (not carried to other machines with a roaming
// profile) and show in Control Panel's Credential Manager, where the user
// can remove them.
#include <string>

namespace scriva::win32 {

struct Credential {
    std::wstring user;
    std::wstring secret;
};

enum class CredentialRead { Found, NotFound, Failed };

// Failed leaves the system's error code in error.
CredentialRead readCredential(const std::wstring& target, Credential& credential, unsigned long& error);
// Replaces the target's credential; false with the system's error code.
bool writeCredential(const std::wstring& target, const Credential& credential, unsigned long& error);
// A target that is not there counts as removed.
bool deleteCredential(const std::wstring& target, unsigned long& error);

}  // namespace scriva::win32
