// The clipboard paste on real user32 (Wine): Ctrl+V pastes the text into a
// real EDIT control in the foreground, on a thread of its own as another
// program's window would be, while this thread dispatches messages as the UI
// thread does; the read arrives as WM_RENDERFORMAT; the text carries the
// clipboard history and cloud clipboard exclusions while it waits; what the
// clipboard held before comes back, unless somebody else copied meanwhile.
// Prints one line per check; the exit code is the number of failed checks.
#include "win32/clipboard_paste.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using scriva::win32::ClipboardPaste;
using RestoreResult = ClipboardPaste::RestoreResult;

namespace {

int failures = 0;
int passes = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ++(ok ? passes : failures);
}

// Generous: a busy machine only makes the wait longer.
constexpr DWORD kLimitMs = 20000;

// Dispatches this thread's messages until done() holds or limitMs passed.
bool pumpUntil(DWORD limitMs, const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(2);
    }
}

// Runs work on a thread of its own, as another program would, while this
// thread answers the messages that work sends to our windows.
void elsewhere(std::function<void()> work) {
    const HANDLE thread = CreateThread(
        nullptr, 0, [](void* parameter) -> DWORD {
            (*static_cast<std::function<void()>*>(parameter))();
            return 0;
        },
        &work, 0, nullptr);
    if (!thread) return;
    pumpUntil(kLimitMs, [&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread);
}

bool openClipboard() {
    return pumpUntil(kLimitMs, [] { return OpenClipboard(nullptr) != FALSE; });
}

HGLOBAL globalBytes(const void* bytes, std::size_t size) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    return memory;
}

HGLOBAL globalText(const std::u16string& text) {
    return globalBytes(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

std::vector<unsigned char> bytesOf(HANDLE data) {
    std::vector<unsigned char> bytes;
    const auto* start = static_cast<const unsigned char*>(GlobalLock(data));
    if (!start) return bytes;
    bytes.assign(start, start + GlobalSize(data));
    GlobalUnlock(data);
    return bytes;
}

// What the clipboard holds in format, read as any program reads it.
std::optional<std::vector<unsigned char>> clipboardBytes(UINT format) {
    if (!openClipboard()) return std::nullopt;
    const HANDLE data = GetClipboardData(format);
    std::optional<std::vector<unsigned char>> bytes;
    if (data) bytes = bytesOf(data);
    CloseClipboard();
    return bytes;
}

std::optional<std::u16string> clipboardText() {
    const auto bytes = clipboardBytes(CF_UNICODETEXT);
    if (!bytes || bytes->size() < sizeof(char16_t)) return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t*>(bytes->data()));
}

std::string hex(const std::u16string& units) {
    std::string out;
    char buffer[8];
    for (char16_t unit : units) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

double millisecondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

LARGE_INTEGER now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter;
}

RestoreResult restoreWhenFree(ClipboardPaste& paste) {
    RestoreResult result = RestoreResult::Busy;
    pumpUntil(kLimitMs, [&] { return (result = paste.restore()) != RestoreResult::Busy; });
    return result;
}

const char* describe(RestoreResult result) {
    switch (result) {
    case RestoreResult::Restored: return "Restored";
    case RestoreResult::LeftAlone: return "LeftAlone";
    case RestoreResult::Busy: return "Busy";
    }
    return "?";
}

const std::u16string kDictated =
    u"\u0928\u092E\u0938\u094D\u0924\u0947 \U0001F600 \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F, Hello ";
const std::u16string kBefore = u"before \u2713";

// ---------------------------------------------------------------------------
// The paste target: a top-level window with an EDIT child, on its own thread
// with its own message loop.

constexpr UINT kTakeFocus = WM_APP + 1;

struct Target {
    HWND top = nullptr;
    HWND edit = nullptr;
    DWORD threadId = 0;
    HANDLE thread = nullptr;
};

LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kTakeFocus:
        SetForegroundWindow(window);
        SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

DWORD WINAPI targetThread(void* parameter) {
    auto* target = static_cast<Target*>(parameter);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    target->top = CreateWindowExW(0, L"ScrivaPasteTarget", L"Scriva paste target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                  0, 600, 120, nullptr, nullptr, instance, nullptr);
    target->edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 560,
                                   30, target->top, nullptr, instance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);  // Ctrl+V becomes the WM_CHAR the EDIT pastes on
        DispatchMessageW(&message);
    }
    return 0;
}

bool startTarget(Target& target) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = targetProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ScrivaPasteTarget";
    RegisterClassW(&windowClass);
    target.thread = CreateThread(nullptr, 0, targetThread, &target, 0, &target.threadId);
    return target.thread && pumpUntil(kLimitMs, [&] { return target.edit != nullptr; });
}

// The EDIT has the keyboard focus in the foreground window.
bool focusTarget(const Target& target) {
    SendMessageW(target.top, kTakeFocus, reinterpret_cast<WPARAM>(target.edit), 0);
    return pumpUntil(kLimitMs, [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetForegroundWindow() == target.top && GetGUIThreadInfo(target.threadId, &info) &&
               info.hwndFocus == target.edit;
    });
}

std::u16string editText(const Target& target) {
    wchar_t buffer[512] = {};
    GetWindowTextW(target.edit, buffer, 512);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

void stopTarget(Target& target) {
    PostMessageW(target.top, WM_CLOSE, 0, 0);
    pumpUntil(kLimitMs, [&] { return WaitForSingleObject(target.thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(target.thread);
}

// ---------------------------------------------------------------------------
// What the clipboard holds before a paste, and how to tell it is back.

void setClipboard(const std::vector<std::pair<UINT, HANDLE>>& formats) {
    if (!openClipboard()) return;
    EmptyClipboard();
    for (const auto& [format, data] : formats) SetClipboardData(format, data);
    CloseClipboard();
}

const UINT kBinaryFormat = RegisterClipboardFormatW(L"Scriva test bytes");
const unsigned char kBinary[] = {0x00, 0x01, 0xFE, 0x00, 0x7F};

// A 2x1 picture, one row (rows cannot come back flipped), 32 bits a pixel.
const std::uint32_t kPixels[] = {0x00112233, 0x00445566};

HGLOBAL packedDib() {
    std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + sizeof kPixels);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = sizeof kPixels;
    std::memcpy(dib.data(), &header, sizeof header);
    std::memcpy(dib.data() + sizeof header, kPixels, sizeof kPixels);
    return globalBytes(dib.data(), dib.size());
}

// The pixels of the clipboard's CF_DIB, when it is a 32-bit 2x1 picture.
std::vector<std::uint32_t> dibPixels() {
    const auto dib = clipboardBytes(CF_DIB);
    if (!dib || dib->size() < sizeof(BITMAPINFOHEADER) + sizeof kPixels) return {};
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib->data(), sizeof header);
    if (header.biWidth != 2 || header.biHeight != 1 || header.biBitCount != 32) return {};
    std::vector<std::uint32_t> pixels(2);
    std::memcpy(pixels.data(), dib->data() + header.biSize + (header.biCompression == BI_BITFIELDS ? 12 : 0),
                sizeof kPixels);
    return pixels;
}

bool bitmapIsTwoByOne() {
    if (!openClipboard()) return false;
    BITMAP bitmap{};
    const HANDLE data = GetClipboardData(CF_BITMAP);
    const bool ok = data && GetObjectW(data, sizeof bitmap, &bitmap) && bitmap.bmWidth == 2 && bitmap.bmHeight == 1;
    CloseClipboard();
    return ok;
}

struct Before {
    const char* name;
    std::function<void()> set;
    std::function<bool()> isBack;
};

const Before kBeforeCases[] = {
    {"a text", [] { setClipboard({{CF_UNICODETEXT, globalText(kBefore)}}); },
     [] { return clipboardText() == kBefore && IsClipboardFormatAvailable(CF_TEXT); }},
    {"nothing", [] { setClipboard({}); }, [] { return CountClipboardFormats() == 0; }},
    {"a text, private bytes and a picture",
     [] {
         setClipboard({{CF_UNICODETEXT, globalText(kBefore)},
                       {kBinaryFormat, globalBytes(kBinary, sizeof kBinary)},
                       {CF_DIB, packedDib()}});
     },
     [] {
         const auto binary = clipboardBytes(kBinaryFormat);
         return clipboardText() == kBefore && binary && binary->size() >= sizeof kBinary &&
                std::memcmp(binary->data(), kBinary, sizeof kBinary) == 0 &&
                dibPixels() == std::vector<std::uint32_t>(std::begin(kPixels), std::end(kPixels)) &&
                bitmapIsTwoByOne();
     }},
    // A GDI bitmap is not copied itself: it comes back through the DIB that
    // Windows makes of it, and the bitmap is made again from that.
    {"only a bitmap", [] { setClipboard({{CF_BITMAP, CreateBitmap(2, 1, 1, 32, kPixels)}}); },
     [] {
         return bitmapIsTwoByOne() &&
                dibPixels() == std::vector<std::uint32_t>(std::begin(kPixels), std::end(kPixels));
     }},
};

// ---------------------------------------------------------------------------

// While the text waits on the clipboard: offered, marked for neither history
// nor cloud, and not read by anybody yet.
void checkWaitingText(const ClipboardPaste& paste) {
    check(paste.holdsClipboard() && IsClipboardFormatAvailable(CF_UNICODETEXT), "the text is offered as CF_UNICODETEXT");
    struct Mark {
        const wchar_t* name;
        bool dwordZero;  // any data marks it, or a DWORD that must be 0
    };
    for (const Mark mark : {Mark{L"ExcludeClipboardContentFromMonitorProcessing", false},
                            Mark{L"CanIncludeInClipboardHistory", true}, Mark{L"CanUploadToCloudClipboard", true}}) {
        const UINT format = RegisterClipboardFormatW(mark.name);
        std::string what = "marked with ";
        for (const wchar_t* c = mark.name; *c; ++c) what += char(*c);
        const auto value = clipboardBytes(format);
        bool ok = IsClipboardFormatAvailable(format) && value && !value->empty();
        if (mark.dwordZero) {
            DWORD dword = 1;
            if (ok && value->size() >= sizeof dword) std::memcpy(&dword, value->data(), sizeof dword);
            ok = ok && dword == 0;
            what += " = 0";
        }
        check(ok, what);
    }
    pumpUntil(300, [] { return false; });  // anybody who would read it unasked has had time
    check(!paste.read(), "nobody has read the text before the paste keys");
}

void checkPastes(ClipboardPaste& paste, const Target& target) {
    bool firstCase = true;
    for (const Before& before : kBeforeCases) {
        const std::string name = std::string("clipboard holding ") + before.name + ": ";
        before.set();
        SetWindowTextW(target.edit, L"");
        check(focusTarget(target), name + "the EDIT has the focus in the foreground");

        LARGE_INTEGER start = now();
        const bool begun = paste.begin(kDictated);
        const double beginMs = millisecondsSince(start);
        check(begun, name + "begin");
        if (firstCase) checkWaitingText(paste);
        firstCase = false;

        start = now();
        check(paste.sendPasteShortcut(), name + "SendInput inserts Ctrl+V");
        const bool read = pumpUntil(kLimitMs, [&] { return paste.read(); });
        const double readMs = millisecondsSince(start);
        check(read, name + "the EDIT reads the text (WM_RENDERFORMAT)");
        pumpUntil(kLimitMs, [&] { return editText(target) == kDictated; });
        const std::u16string got = editText(target);
        check(got == kDictated, name + "the text arrives exactly");
        if (got != kDictated) std::printf("     sent %s\n     got  %s\n", hex(kDictated).c_str(), hex(got).c_str());

        start = now();
        const RestoreResult restored = restoreWhenFree(paste);
        const double restoreMs = millisecondsSince(start);
        check(restored == RestoreResult::Restored, name + "restore: " + describe(restored));
        check(before.isBack(), name + "what it held is back");
        check(!(GetAsyncKeyState(VK_CONTROL) & 0x8000), name + "no Ctrl is left down");
        std::printf("     begin %.1f ms, keys to read %.1f ms, restore %.1f ms\n", beginMs, readMs, restoreMs);
    }
}

// Nobody reads (the deadline case): the previous text comes back all the same.
void checkUnread(ClipboardPaste& paste) {
    setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
    check(paste.begin(kDictated), "unread: begin");
    pumpUntil(300, [] { return false; });
    check(!paste.read(), "unread: not read");
    check(restoreWhenFree(paste) == RestoreResult::Restored && clipboardText() == kBefore,
          "unread: the previous text is back");
}

// An ANSI program reads CF_TEXT, which Windows makes from our CF_UNICODETEXT:
// that is a read too, and it leaves the clipboard ours to restore.
void checkAnsiReader(ClipboardPaste& paste) {
    setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
    check(paste.begin(u"Hello, ANSI"), "ANSI reader: begin");
    std::string got;
    elsewhere([&] {
        if (!OpenClipboard(nullptr)) return;
        if (const HANDLE data = GetClipboardData(CF_TEXT)) {
            got = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    });
    check(got == "Hello, ANSI" && paste.read(), "ANSI reader: CF_TEXT holds the text, and counts as read");
    const RestoreResult restored = restoreWhenFree(paste);
    check(restored == RestoreResult::Restored && clipboardText() == kBefore,
          std::string("ANSI reader: the previous text is back (") + describe(restored) + ")");
}

// Somebody changes the clipboard while the text waits: the change stays.
void checkChangedMeanwhile(ClipboardPaste& paste, const Target& target) {
    struct Change {
        const char* name;
        std::function<void()> make;
        std::function<bool()> stayed;
    };
    const Change changes[] = {
        {"the EDIT copies (WM_COPY)",
         [&] {
             SetWindowTextW(target.edit, L"copied meanwhile");
             SendMessageW(target.edit, EM_SETSEL, 0, -1);
             SendMessageW(target.edit, WM_COPY, 0, 0);
         },
         [] { return clipboardText() == u"copied meanwhile"; }},
        {"another program adds a format without emptying",
         [] {
             elsewhere([] {
                 if (!OpenClipboard(nullptr)) return;
                 SetClipboardData(kBinaryFormat, globalBytes(kBinary, sizeof kBinary));
                 CloseClipboard();
             });
         },
         [] { return IsClipboardFormatAvailable(kBinaryFormat) && IsClipboardFormatAvailable(CF_UNICODETEXT); }},
    };
    for (const Change& change : changes) {
        const std::string name = std::string("changed meanwhile, ") + change.name + ": ";
        setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
        check(paste.begin(kDictated), name + "begin");
        change.make();
        const RestoreResult restored = restoreWhenFree(paste);
        check(restored == RestoreResult::LeftAlone, name + "restore leaves it alone (" + describe(restored) + ")");
        check(change.stayed(), name + "the change stays");
    }
}

// Another thread keeps the clipboard open until told to close it, as another
// program may.
class Holder {
public:
    Holder() {
        m_thread = CreateThread(
            nullptr, 0, [](void* parameter) -> DWORD {
                auto* self = static_cast<Holder*>(parameter);
                self->m_held = OpenClipboard(nullptr) != FALSE;
                SetEvent(self->m_opened);
                WaitForSingleObject(self->m_release, INFINITE);
                if (self->m_held) CloseClipboard();
                return 0;
            },
            this, 0, nullptr);
        WaitForSingleObject(m_opened, kLimitMs);
    }
    ~Holder() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (!m_thread) return;
        SetEvent(m_release);
        WaitForSingleObject(m_thread, kLimitMs);
        CloseHandle(m_thread);
        m_thread = nullptr;
        CloseHandle(m_opened);
        CloseHandle(m_release);
    }

private:
    HANDLE m_opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_thread = nullptr;
    bool m_held = false;
};

void checkClipboardHeldOpen(ClipboardPaste& paste) {
    // begin gives up, and nothing has changed.
    setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
    {
        Holder holder;
        check(holder.held(), "held open: another thread has the clipboard open");
        check(!paste.begin(kDictated), "held open: begin reports failure");
    }
    check(clipboardText() == kBefore && !paste.holdsClipboard(), "held open: the clipboard is as it was");
    check(paste.restore() == RestoreResult::LeftAlone, "held open: nothing to restore");

    // restore cannot get through; the next paste still puts back what the
    // clipboard held before the first, not the first one's text.
    check(paste.begin(u"first"), "held open during restore: begin");
    {
        Holder holder;
        check(paste.restore() == RestoreResult::Busy && paste.holdsClipboard(), "held open during restore: Busy");
    }
    check(paste.begin(kDictated), "held open during restore: the next begin");
    check(restoreWhenFree(paste) == RestoreResult::Restored && clipboardText() == kBefore,
          "held open during restore: the text from before the first paste is back");
}

// The paste goes away while its text is on the clipboard.
void checkDestroyedWhileOffering() {
    {
        setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
        ClipboardPaste paste;
        check(paste.begin(kDictated), "gone unread: begin");
    }
    // WM_RENDERALLFORMATS rendered it while the window went.
    check(clipboardText() == kDictated, "gone unread: the text stays readable");
    {
        setClipboard({{CF_UNICODETEXT, globalText(kBefore)}});
        ClipboardPaste paste;
        check(paste.begin(kDictated) && clipboardText() == kDictated && paste.read(), "gone after the read: read");
    }
    check(clipboardText() == kBefore, "gone after the read: the previous text is back");
}

}  // namespace

int main() {
    Target target;
    check(startTarget(target), "paste target window with an EDIT child on its own thread");
    if (!target.edit) return failures;

    ClipboardPaste paste;  // one for the whole run, as the keyboard output has
    checkPastes(paste, target);
    checkUnread(paste);
    checkAnsiReader(paste);
    checkChangedMeanwhile(paste, target);
    checkClipboardHeldOpen(paste);
    checkDestroyedWhileOffering();

    stopTarget(target);
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures;
}
