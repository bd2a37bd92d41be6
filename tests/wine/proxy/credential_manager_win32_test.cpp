// The proxy login in Credential Manager on real credential calls (Wine's):
// written, read back exactly (non-ASCII text, a secret with no terminator,
// an empty one), replaced, listed by the system under its target with its
// user name, and removed; what is not there reads as absent, and removing it
// is no failure. Prints one line per check; the exit code is the number of
// failed checks.
#include "credential_manager.h"

#include <windows.h>
#include <wincred.h>

#include <cstdio>
#include <string>

using namespace scriva::win32;

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// The user name the system lists for target, through CredEnumerateW (not
// the code under test); empty when it lists none.
std::wstring listedUser(const std::wstring& target) {
    DWORD count = 0;
    PCREDENTIALW* found = nullptr;
    if (!CredEnumerateW(target.c_str(), 0, &count, &found)) return L"";
    std::wstring user;
    for (DWORD i = 0; i < count; ++i) {
        if (found[i]->TargetName == target && found[i]->Type == CRED_TYPE_GENERIC) {
            user = found[i]->UserName ? found[i]->UserName : L"";
        }
    }
    CredFree(found);
    return user;
}

}  // namespace

int wmain() {
    const std::wstring target = L"Scriva: proxy server proxy.test:3128";
    unsigned long error = 0;
    deleteCredential(target, error);

    Credential read;
    check(readCredential(target, read, error) == CredentialRead::NotFound, "nothing stored: not found");
    check(deleteCredential(target, error), "removing what is not there is no failure");

    const Credential login{L"CORP\\r\u00e4j", L"p\u00e4ss w\u00f6rd:\u0928\u092e\u0938\u094d\u0924\u0947"};
    check(writeCredential(target, login, error), "written");
    check(readCredential(target, read, error) == CredentialRead::Found, "read back");
    check(read.user == login.user, "the user name, exactly");
    check(read.secret == login.secret, "the password, exactly");
    check(listedUser(target) == login.user, "the system lists it under its target with the user name");

    check(writeCredential(target, {L"other", L""}, error), "replaced, with an empty password");
    check(readCredential(target, read, error) == CredentialRead::Found && read.user == L"other" && read.secret.empty(),
          "the replacement reads back");

    check(deleteCredential(target, error), "removed");
    check(readCredential(target, read, error) == CredentialRead::NotFound, "gone after removal");
    check(listedUser(target).empty(), "the system lists it no more");

    std::printf("%d failed\n", failures);
    return failures;
}
