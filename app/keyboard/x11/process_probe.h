#pragma once

namespace scriva::x11 {

// What a local program's threads are doing, read from /proc: how a program
// that answers no ping is seen to have handled the keys it was sent.
enum class ProcessActivity {
    Asleep,   // every thread waits (for input, say), or has ended
    Busy,     // a thread runs, or waits for the disk
    Stopped,  // a thread is stopped (a signal, a debugger)
    Gone,     // no such process
};

ProcessActivity activityOf(long pid);

}  // namespace scriva::x11
