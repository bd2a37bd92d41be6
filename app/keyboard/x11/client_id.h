#pragma once

struct _XDisplay;

namespace scriva::x11 {

// The X client that made a window, as the server knows it (X-Resource 1.2).
struct ClientId {
    long pid = 0;             // its local process; 0 where the server cannot tell (a remote client)
    unsigned long base = 0;   // the base of its resource ids; 0 where unknown
};

ClientId clientOf(_XDisplay* display, unsigned long window);

}  // namespace scriva::x11
