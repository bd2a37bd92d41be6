#include "clipboard_paste.h"

#include <cstring>

namespace scriva::win32 {

namespace {

constexpr wchar_t windowClassName[] = L"ScrivaClipboardPaste";

// Clipboard managers open the clipboard for a moment after every change.
constexpr int openAttempts = 10;
constexpr DWORD openRetryMs = 5;

// The module this code is linked into: the window class must point at our
// window procedure also when this code sits in a DLL.
HMODULE thisModule() {
    static const char anchor = 0;
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&anchor), &module);
    return module;
}

bool openClipboard(HWND window) {
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        if (attempt > 0) Sleep(openRetryMs);
        if (OpenClipboard(window)) return true;
    }
    return false;
}

HGLOBAL globalCopy(const void* bytes, SIZE_T size) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return nullptr;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

// The clipboard owns the memory once it takes it; memory it refuses is ours to free.
bool setData(UINT format, HGLOBAL memory) {
    if (!memory) return false;
    if (SetClipboardData(format, memory)) return true;
    GlobalFree(memory);
    return false;
}

// Clipboard history and the cloud clipboard leave out data that carries these
// formats (a DWORD 0 each). Monitors that honour the first do not read the
// data at all, so they cannot pass for the window the text is pasted into.
void markPrivate(bool fromMonitorsToo) {
    const DWORD no = 0;
    if (fromMonitorsToo) {
        setData(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"), globalCopy(&no, sizeof no));
    }
    setData(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"), globalCopy(&no, sizeof no));
    setData(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"), globalCopy(&no, sizeof no));
}

// Which formats are copied, byte for byte, to be put back later. Left out:
// - handles that are no memory block: CF_BITMAP, CF_PALETTE, CF_METAFILEPICT
//   and CF_ENHMETAFILE (GDI objects; a picture also offered as CF_DIB or
//   CF_DIBV5 comes back through those, and Windows makes the bitmap from
//   them again), their CF_DSP* twins, the GDI object range, and the private
//   range, whose handles only their owner understands;
// - CF_OWNERDISPLAY, which has no data: its owner paints it in the viewer;
// - CF_TEXT and CF_OEMTEXT while CF_UNICODETEXT is there: Windows makes them
//   from it (with the CF_LOCALE that is kept), so the Unicode text is kept;
// - OLE's "DataObject" and "Ole Private Data", which point at the previous
//   owner's data object: it let go of that object when the clipboard was
//   emptied, and OLE readers fall back to the plain formats without them.
bool worthKeeping(UINT format, bool unicodeText) {
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
        return !unicodeText;
    case CF_BITMAP:
    case CF_PALETTE:
    case CF_METAFILEPICT:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
        return false;
    default:
        break;
    }
    if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) return false;
    if (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) return false;
    static const UINT oleDataObject = RegisterClipboardFormatW(L"DataObject");
    static const UINT olePrivateData = RegisterClipboardFormatW(L"Ole Private Data");
    return format != oleDataObject && format != olePrivateData;
}

template <typename Container>
void wipe(Container& data) {
    if (!data.empty()) SecureZeroMemory(data.data(), data.size() * sizeof(data[0]));
    data.clear();
    data.shrink_to_fit();
}

}  // namespace

ClipboardPaste::ClipboardPaste() {
    const HMODULE module = thisModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = windowClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly once an earlier instance registered it
    m_window = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this);
}

ClipboardPaste::~ClipboardPaste() {
    // A text already read has done its work: what the clipboard held before
    // goes back. An unread one is rendered on WM_RENDERALLFORMATS while the
    // window goes, for a reader that is still on its way.
    if (m_keeping && m_read) restore();
    if (m_window) DestroyWindow(m_window);
    forget();
    wipe(m_text);
}

LRESULT CALLBACK ClipboardPaste::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ClipboardPaste*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->handleMessage(message, wParam)) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool ClipboardPaste::handleMessage(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_RENDERFORMAT:
        // A window reads the text: the clipboard is open for it, so no
        // OpenClipboard or EmptyClipboard here.
        if (wParam != CF_UNICODETEXT || !m_offering) return true;
        // Windows may count the rendering as a change of the clipboard's
        // sequence number; that change is ours.
        if (renderText()) m_sequence = GetClipboardSequenceNumber();
        if (!m_read) {
            m_read = true;
            if (m_onRead) m_onRead();
        }
        return true;
    case WM_RENDERALLFORMATS:
        // Our window goes while the text is unread: it stays readable.
        if (m_offering && OpenClipboard(m_window)) {
            if (GetClipboardOwner() == m_window) renderText();
            CloseClipboard();
        }
        return true;
    case WM_DESTROYCLIPBOARD:
        // The clipboard was emptied, by somebody else or by us.
        m_offering = false;
        wipe(m_text);
        return true;
    default:
        return false;
    }
}

bool ClipboardPaste::renderText() {
    return setData(CF_UNICODETEXT, globalCopy(m_text.c_str(), (m_text.size() + 1) * sizeof(char16_t)));
}

std::vector<ClipboardPaste::KeptFormat> ClipboardPaste::copyContents() {
    std::vector<KeptFormat> kept;
    const bool unicodeText = IsClipboardFormatAvailable(CF_UNICODETEXT);
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (!worthKeeping(format, unicodeText)) continue;
        const HANDLE data = GetClipboardData(format);  // renders what its owner had delayed
        if (!data) continue;
        const SIZE_T size = GlobalSize(data);
        const auto* bytes = static_cast<const std::byte*>(GlobalLock(data));
        if (!bytes) continue;
        if (size > 0) kept.push_back({format, std::vector<std::byte>(bytes, bytes + size)});
        GlobalUnlock(data);
    }
    return kept;
}

bool ClipboardPaste::begin(std::u16string text) {
    if (!m_window || !openClipboard(m_window)) return false;
    // The previous paste's text is still there (its restore did not get
    // through): what goes back is still what the clipboard held before it.
    const bool previousStillOurs = m_keeping && m_offering && GetClipboardOwner() == m_window;
    std::vector<KeptFormat> kept;
    if (!previousStillOurs) kept = copyContents();
    if (!EmptyClipboard()) {
        CloseClipboard();
        for (KeptFormat& format : kept) wipe(format.bytes);
        return false;
    }
    if (!previousStillOurs) {
        forget();
        m_kept = std::move(kept);
    }
    m_keeping = true;
    wipe(m_text);
    m_text = std::move(text);
    m_read = false;
    // Offered, not given: the reader's request arrives as WM_RENDERFORMAT.
    // Success returns the null handle it was given, so the format is asked for.
    SetClipboardData(CF_UNICODETEXT, nullptr);
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        for (const KeptFormat& format : m_kept) setData(format.format, globalCopy(format.bytes.data(), format.bytes.size()));
        CloseClipboard();
        forget();
        wipe(m_text);
        return false;
    }
    m_offering = true;
    markPrivate(true);
    CloseClipboard();
    m_sequence = GetClipboardSequenceNumber();
    return true;
}

bool ClipboardPaste::sendPasteShortcut() {
    const HWND foreground = GetForegroundWindow();
    const HKL layout = GetKeyboardLayout(foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0);
    // Layouts without a Latin 'v' (Cyrillic, Greek, ...) still paste on the key of VK 'V'.
    const SHORT found = VkKeyScanExW(L'v', layout);
    const WORD vKey = found == -1 ? WORD{'V'} : WORD{LOBYTE(found)};
    const auto key = [layout](WORD virtualKey, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyExW(virtualKey, MAPVK_VK_TO_VSC, layout));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        return input;
    };
    // One call: the four events are one shortcut, and nothing the user types
    // can come between them.
    INPUT inputs[] = {key(VK_CONTROL, false), key(vKey, false), key(vKey, true), key(VK_CONTROL, true)};
    return SendInput(4, inputs, sizeof(INPUT)) == 4;
}

ClipboardPaste::RestoreResult ClipboardPaste::restore() {
    if (!m_keeping) return RestoreResult::LeftAlone;
    if (!m_offering) {
        forget();
        return RestoreResult::LeftAlone;
    }
    if (!OpenClipboard(m_window)) return RestoreResult::Busy;
    // Ours while we own it, nobody emptied it and nothing was added since our
    // last change.
    if (!m_offering || GetClipboardOwner() != m_window || GetClipboardSequenceNumber() != m_sequence) {
        CloseClipboard();
        forget();
        return RestoreResult::LeftAlone;
    }
    EmptyClipboard();
    for (const KeptFormat& format : m_kept) setData(format.format, globalCopy(format.bytes.data(), format.bytes.size()));
    // The user's own data, back once more: not a new entry for clipboard
    // history or the cloud clipboard. Monitors may see it again, as it was.
    if (!m_kept.empty()) markPrivate(false);
    CloseClipboard();
    forget();
    return RestoreResult::Restored;
}

void ClipboardPaste::forget() {
    for (KeptFormat& format : m_kept) wipe(format.bytes);
    m_kept.clear();
    m_keeping = false;
}

}  // namespace scriva::win32
