/*
 * Asks the X server through the X-Resource extension which client made a window. Both answers come
 * from a single query, and either field keeps its 0 when the server leaves it out or refuses.
 */
#include "client_id.h"

#include "error_trap.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace scriva::x11 {

ClientId clientOf(Display* display, unsigned long window) {
    ClientId id;
    if (window == None) return id;
    ErrorTrap trap(display);  // a server without X-Resource 1.2 refuses the query
    XResClientIdSpec spec{window, XRES_CLIENT_ID_XID_MASK | XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count; ++i) {
            const XResClientIdType type = XResGetClientIdType(&values[i]);
            // The library answers -1 for an entry without a usable pid; clamped, it becomes the 0
            // that stands for unknown.
            if (type == XRES_CLIENT_ID_PID) id.pid = std::max<long>(XResGetClientPid(&values[i]), 0);
            else if (type == XRES_CLIENT_ID_XID) id.base = values[i].spec.client;
        }
        XResClientIdsDestroy(count, values);
    }
    return id;
}

}  // namespace scriva::x11
