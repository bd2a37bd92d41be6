// data/app.so for the Win32 host under Wine: reports what it was started
// with (its arguments and the plug-ins registered before it ran) to the file
// named by SCRIVA_TEST_REPORT, one "kind:value" line each.
#include "test_runtime.h"

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) void scriva_app_main(scriva::test::TestAppContext* context) {
    wchar_t path[MAX_PATH];
    if (!::GetEnvironmentVariableW(L"SCRIVA_TEST_REPORT", path, MAX_PATH)) return;
    FILE* report = ::_wfopen(path, L"wb");
    if (!report) return;
    for (const std::string& argument : context->arguments) std::fprintf(report, "argument:%s\n", argument.c_str());
    for (const std::string& name : context->registrars) std::fprintf(report, "registrar:%s\n", name.c_str());
    std::fprintf(report, "end\n");
    std::fclose(report);
}
