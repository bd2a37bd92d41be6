#pragma once

namespace scriva {

// Ends the process at once with the exit code, as the no-connection dialog's
// Close and a failed start do. Standard output and error are flushed first;
// nothing else is cleaned up, so sync anything that must persist before.
[[noreturn]] void endProcess(int exitCode);

}  // namespace scriva
