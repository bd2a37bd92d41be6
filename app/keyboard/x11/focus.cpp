/*
 * Finds the window that receives keys and the program's client window it belongs to, by walking
 * the X window tree. The searches up and down share treeOf() and recognise a client by its
 * WM_STATE property, which window managers set. A window may close between two requests, so a
 * failed query ends the walk with 0 or with the best window found so far.
 */
#include "focus.h"

#include "window_property.h"

#include <vector>

#include <X11/Xlib.h>

namespace scriva::x11 {

namespace {

// How deep the searches go: deeper trees than this are not seen on desktops.
constexpr int deepest = 16;

// The window's parent and children; false when it is gone.
bool treeOf(Display* display, Window window, Window& parent, std::vector<Window>& children) {
    Window root = None;
    Window* list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count)) return false;
    children.assign(list, list + count);
    // Xlib leaves the list null for a window without children; otherwise the caller has to free
    // it.
    if (list) XFree(list);
    return true;
}

bool hasWmState(Display* display, Window window) {
    return readProperty(display, window, XInternAtom(display, "WM_STATE", False)).has_value();
}

Window clientBelow(Display* display, Window parent, int depth) {
    Window grandparent = None;
    std::vector<Window> children;
    if (depth > deepest || !treeOf(display, parent, grandparent, children)) return None;
    // Nearest first: a frame holds the client and the frame's decorations.
    for (Window child : children) {
        if (hasWmState(display, child)) return child;
    }
    // Grandchildren are searched only after no direct child had the property, so a client directly
    // inside the frame wins over one nested in a sibling.
    for (Window child : children) {
        if (const Window client = clientBelow(display, child, depth + 1)) return client;
    }
    return None;
}

}  // namespace

unsigned long focusWindow(Display* display) {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == None) return 0;
    const Window root = DefaultRootWindow(display);
    if (focus != PointerRoot && focus != root) return focus;
    // Keys go to the window under the pointer: none when it is over the desktop.
    Window pointerRoot = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask) || child == None) return 0;
    focus = child;
    for (int depth = 0; depth < deepest && child != None; ++depth) {
        // Each query names the child of focus that holds the pointer; None means focus is the
        // innermost one. A failed query keeps the deepest window reached.
        if (!XQueryPointer(display, focus, &pointerRoot, &child, &rootX, &rootY, &x, &y, &mask)) break;
        if (child != None) focus = child;
    }
    return focus;
}

// Climbs until the parent is the root: for a button in a client in a frame it returns the frame.
// The root itself and None give 0.
unsigned long topLevelOf(Display* display, unsigned long window) {
    const Window root = DefaultRootWindow(display);
    std::vector<Window> children;
    for (int depth = 0; depth < 2 * deepest && window != None && window != root; ++depth) {
        Window parent = None;
        if (!treeOf(display, window, parent, children)) return 0;  // gone meanwhile
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

// Climbs first, since the focus is often inside the client: from an input field the walk meets the
// client above it. If the focus is on a frame, nothing on the way up has WM_STATE, and the search
// turns downwards from the outermost window.
unsigned long clientWindowOf(Display* display, unsigned long window) {
    const Window root = DefaultRootWindow(display);
    std::vector<Window> children;
    Window topLevel = None;
    for (Window each = window; each != None && each != root;) {
        if (hasWmState(display, each)) return each;
        // Overwritten at each step, so it ends as the last window below the root.
        topLevel = each;
        Window parent = None;
        if (!treeOf(display, each, parent, children)) return 0;
        each = parent;
    }
    return topLevel != None ? clientBelow(display, topLevel, 0) : 0;
}

}  // namespace scriva::x11
