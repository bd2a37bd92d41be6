/*
 * Reads, writes and deletes one generic Windows credential, found by its target name. The
 * functions share no state, so they need no order of calls. The error argument is set only when
 * the system call fails, and a missing target is told apart from a real failure.
 */
#include "credential_manager.h"

#include <windows.h>
#include <wincred.h>

#include <cstring>

namespace scriva::win32 {

CredentialRead readCredential(const std::wstring& target, Credential& credential, unsigned long& error) {
    PCREDENTIALW stored = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &stored)) {
        error = GetLastError();
        return error == ERROR_NOT_FOUND ? CredentialRead::NotFound : CredentialRead::Failed;
    }
    credential.user = stored->UserName ? stored->UserName : L"";
    // The blob is the secret's UTF-16 code units, without a terminator; its
    // bytes need not be aligned for wchar_t.
    credential.secret.assign(stored->CredentialBlobSize / sizeof(wchar_t), L'\0');
    if (!credential.secret.empty()) {
        std::memcpy(credential.secret.data(), stored->CredentialBlob, credential.secret.size() * sizeof(wchar_t));
    }
    // Wiped before CredFree, because freeing alone does not promise to clear the secret.
    SecureZeroMemory(stored->CredentialBlob, stored->CredentialBlobSize);
    CredFree(stored);
    return CredentialRead::Found;
}

bool writeCredential(const std::wstring& target, const Credential& credential, unsigned long& error) {
    std::wstring secret = credential.secret;  // CredWriteW takes a non-const blob
    std::wstring user = credential.user;
    std::wstring name = target;
    CREDENTIALW entry{};
    entry.Type = CRED_TYPE_GENERIC;
    entry.TargetName = name.data();
    entry.UserName = user.data();
    // Counted in bytes, without a terminator: a secret of five UTF-16 units gives 10.
    entry.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
    entry.CredentialBlob = secret.empty() ? nullptr : reinterpret_cast<LPBYTE>(secret.data());
    entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&entry, 0) != FALSE;
    // Read before the wipe below, so that no later call can replace the code.
    if (!written) error = GetLastError();
    SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
    return written;
}

bool deleteCredential(const std::wstring& target, unsigned long& error) {
    if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return true;
    error = GetLastError();
    // An entry already gone counts as success, though error then still holds ERROR_NOT_FOUND.
    return error == ERROR_NOT_FOUND;
}

}  // namespace scriva::win32
