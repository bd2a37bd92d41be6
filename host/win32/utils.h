#pragma once

#include <string>
#include <vector>

// A console for stdout and stderr when running under a debugger without one.
void OpenDebugConsole();

// Writes UTF-8 text to this process's standard output (standard error when
// `error`): to the handle it inherited when redirected, else to the console
// it attached to, as a GUI program gets no standard handles from a console.
void WriteToConsole(const std::string& utf8, bool error);

// The process's command-line arguments as UTF-8, without the program path.
std::vector<std::string> CommandLineArguments();

// UTF-8 of a null-terminated UTF-16 string (at most 32767 units); empty for a
// null pointer and for text that is not valid UTF-16.
std::string Utf8FromWide(const wchar_t* utf16_string);
