#pragma once

// Reading and poking top-level windows of another program on an X server,
// the way a window manager would see them. Xlib stays out of this header:
// its macros (None, Bool, ...) clash with Qt's names.
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

struct _XDisplay;

namespace scriva::test {

using Window = unsigned long;  // an X window id

struct SizeHints {
    std::optional<QSize> minimum;
    std::optional<QSize> maximum;
};

struct MotifHints {
    unsigned long flags = 0;
    unsigned long functions = 0;
    unsigned long decorations = 0;
};

class X11Session {
public:
    X11Session();  // the display in $DISPLAY; held open so that the server keeps its state
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;


    // Viewable top-level windows whose title (_NET_WM_NAME, else WM_NAME) is title.
    std::vector<Window> windowsTitled(const QString& title);
    QString title(Window window);            // _NET_WM_NAME (UTF-8)
    QString legacyTitle(Window window);      // WM_NAME
    QRect geometry(Window window);           // in root coordinates
    bool viewable(Window window);
    SizeHints sizeHints(Window window);
    std::optional<MotifHints> motifHints(Window window);

    // Viewable top-level windows from bottom to top.
    std::vector<Window> stackingOrder();
    Window focusedWindow();
    // Takes the keyboard focus away from every window (focus None).
    void focusNothing();

    // A plain window of the test's own, mapped, raised and focused, standing in
    // for another program in front of the window under test.
    Window createFocusedWindow(const QRect& geometry);
    void destroyWindow(Window window);

    void movePointer(int x, int y);
    // What the title bar's close button makes a window manager send.
    void requestClose(Window window);

private:
    unsigned long atom(const char* name);
    _XDisplay* m_display = nullptr;
};

}  // namespace scriva::test
