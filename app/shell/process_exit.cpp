/*
 * Flushes the output streams by hand, because std::_Exit runs no destructors or atexit handlers.
 */
#include "process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace scriva {

void endProcess(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace scriva
