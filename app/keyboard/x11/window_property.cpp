/*
 * Reads whole X window properties into Property values and gives the item size that their byte
 * counts rest on, so the copied data and the view of it as longs agree with Xlib's memory layout.
 */
#include "window_property.h"

#include <X11/Xlib.h>

namespace scriva::x11 {

// Format 32 means a C long, not four bytes: where long has 8 bytes, three such items take 24.
std::size_t itemSize(int format) { return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1; }

std::vector<unsigned long> Property::longs() const {
    if (format != 32) return {};
    const auto* first = reinterpret_cast<const unsigned long*>(data.data());
    // The range is bounded by items, not by data.size(), so data must hold items * sizeof(long)
    // bytes, as readProperty fills it.
    return {first, first + items};
}

std::optional<Property> readProperty(Display* display, unsigned long window, unsigned long property,
                                     unsigned long type, bool remove) {
    if (property == None || window == None) return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Property> found;
    // The length counts 32-bit units: all of it.
    if (XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, remove ? True : False,
                           type == 0 ? AnyPropertyType : type, &actualType, &format, &items, &after,
                           &data) == Success &&
        actualType != None && (type == 0 || actualType == type) && (format == 8 || format == 16 || format == 32)) {
        // A property with zero items still counts as found, with empty data.
        found = Property{actualType, format, items, {}};
        if (data) found->data.assign(data, data + items * itemSize(format));
    }
    // Outside the branch above, since Xlib can hand over a buffer even when the type did not
    // match.
    if (data) XFree(data);
    return found;
}

}  // namespace scriva::x11
