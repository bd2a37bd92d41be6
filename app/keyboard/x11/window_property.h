#pragma once

#include <optional>
#include <vector>

struct _XDisplay;

namespace scriva::x11 {

// A window property as Xlib hands it over and takes it back: items of
// format 32 are longs, of 16 shorts, of 8 bytes.
struct Property {
    unsigned long type = 0;
    int format = 8;
    unsigned long items = 0;
    std::vector<unsigned char> data;

    // The items of a format-32 property; empty for another format.
    std::vector<unsigned long> longs() const;
};

// The size of one item of a property format, as Xlib holds it.
std::size_t itemSize(int format);

// The whole property of window; none where the window has none (or is gone),
// or where it is of another type than type (0: any type). remove deletes it
// once read.
std::optional<Property> readProperty(_XDisplay* display, unsigned long window, unsigned long property,
                                     unsigned long type = 0, bool remove = false);

}  // namespace scriva::x11
