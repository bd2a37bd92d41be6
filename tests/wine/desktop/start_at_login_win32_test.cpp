// Start at login on real Windows registry calls (Wine's): the Run value holds
// the quoted path, Task Manager's disable shows as off, switching on again
// lifts it, and switching off removes both values. What the code wrote is read
// back with reg.exe, as a person would check it.
// Prints one line per check; the exit code is the number of failed checks.
#include "run_key.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace scriva::win32;

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// reg.exe's output and exit code for `reg <arguments>`.
std::pair<std::string, DWORD> reg(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return {"", 99};
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION info{};
    std::wstring command = L"reg.exe " + arguments;
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info) != 0;
    CloseHandle(write);
    std::string output;
    char buffer[512];
    DWORD got = 0;
    while (started && ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(read);
    if (!started) return {"", 99};
    WaitForSingleObject(info.hProcess, 20000);
    DWORD exitCode = 99;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return {output, exitCode};
}

const std::wstring kRun = L"\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\"";
const std::wstring kApproved =
    L"\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run\"";

}  // namespace

int wmain() {
    const std::wstring name = L"ScrivaTest";
    const std::wstring program = L"C:\\Program Files\\Tarvena\\Scriva\\Scriva.exe";
    removeRunEntry(name);

    check(!runEntryEnabled(name), "no value: off");
    check(removeRunEntry(name), "switching off what is off is no failure");

    check(setRunEntry(name, program), "switched on");
    check(runEntryEnabled(name), "the value is there: on");
    const auto [query, found] = reg(L"query " + kRun + L" /v ScrivaTest");
    check(found == 0, "reg query finds the value");
    check(query.find("REG_SZ") != std::string::npos &&
              query.find("\"C:\\Program Files\\Tarvena\\Scriva\\Scriva.exe\"") != std::string::npos,
          "it holds the quoted path, as a string");

    // Disabled in Task Manager: an odd first byte; enabled: an even one.
    check(reg(L"add " + kApproved + L" /v ScrivaTest /t REG_BINARY /d 030000000000000000000000 /f").second == 0,
          "Task Manager's disable written");
    check(!runEntryEnabled(name), "disabled in Task Manager: off");
    check(reg(L"add " + kApproved + L" /v ScrivaTest /t REG_BINARY /d 020000000000000000000000 /f").second == 0,
          "Task Manager's enable written");
    check(runEntryEnabled(name), "enabled in Task Manager: on");
    reg(L"add " + kApproved + L" /v ScrivaTest /t REG_BINARY /d 030000000000000000000000 /f");
    check(setRunEntry(name, program), "switched on again");
    check(runEntryEnabled(name), "switching on lifts Task Manager's disable");
    check(reg(L"query " + kApproved + L" /v ScrivaTest").second != 0, "Task Manager's record is gone");

    check(removeRunEntry(name), "switched off");
    check(!runEntryEnabled(name), "off");
    check(reg(L"query " + kRun + L" /v ScrivaTest").second != 0, "reg query no longer finds the value");

    std::printf("%d failed checks\n", failures);
    return failures;
}
