#!/usr/bin/python3
# A GTK 3 text view, a typing target for the x11 tests: its keys go through
# GTK's input method module (IBus when GTK_IM_MODULE=ibus), so what it holds
# is what the input method made of them. After every change it writes all it
# holds, as UTF-8, to OUTPUT.
# Usage: gtk_text_view.py OUTPUT READY_FILE
# READY_FILE is created once the text view has the keyboard focus. SIGUSR1
# empties the view (and OUTPUT), then creates READY_FILE.cleared.
import os
import signal
import sys

os.environ.setdefault("NO_AT_BRIDGE", "1")  # no accessibility bus to look for

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print("usage: gtk_text_view.py OUTPUT READY_FILE", file=sys.stderr)
        return 2
    output, ready_file = sys.argv[1], sys.argv[2]

    def write_all(buffer):
        text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        # Written whole and renamed into place, so that a reader never sees half of it.
        partial = output + ".partial"
        with open(partial, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        os.replace(partial, output)

    def touch(path):
        with open(path, "w"):
            pass

    window = Gtk.Window(title="Scriva GTK text view")
    window.set_default_size(800, 300)
    window.move(0, 0)
    view = Gtk.TextView()
    view.set_wrap_mode(Gtk.WrapMode.CHAR)
    window.add(view)
    buffer = view.get_buffer()
    write_all(buffer)
    buffer.connect("changed", write_all)
    view.connect("focus-in-event", lambda *_: touch(ready_file))
    window.connect("destroy", Gtk.main_quit)
    # No window manager on the test display: the window takes the focus itself.
    window.connect("map-event", lambda *_: window.present())

    def empty():
        buffer.set_text("")
        write_all(buffer)
        touch(ready_file + ".cleared")
        return GLib.SOURCE_CONTINUE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, empty)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: Gtk.main_quit() or GLib.SOURCE_REMOVE)
    window.show_all()
    view.grab_focus()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
