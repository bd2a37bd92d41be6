/*
 * Sums up what a process is doing from the scheduler state of each of its threads under /proc. One
 * running thread is enough for busy, and one stopped thread outweighs that.
 */
#include "process_probe.h"

#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace scriva::x11 {

ProcessActivity activityOf(long pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (!directory) return ProcessActivity::Gone;
    bool busy = false, stopped = false;
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        const int file = ::open((tasks + '/' + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;  // the thread has just ended
        // A cut-off line does no harm, as the state stands near its start; one byte is kept for
        // the terminator.
        char stat[512];
        const ssize_t length = ::read(file, stat, sizeof stat - 1);
        ::close(file);
        if (length <= 0) continue;
        stat[length] = 0;
        // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
        const char* nameEnd = std::strrchr(stat, ')');
        // A line without the expected form counts as running, so doubt leads to Busy and not to
        // Asleep.
        const char state = nameEnd && nameEnd[1] == ' ' ? nameEnd[2] : 'R';
        if (state == 'T' || state == 't') stopped = true;
        else if (state != 'S' && state != 'I' && state != 'Z' && state != 'X') busy = true;  // R, D, ...
    }
    closedir(directory);
    // Threads in S, R and T give Stopped; S and R give Busy.
    return stopped ? ProcessActivity::Stopped : busy ? ProcessActivity::Busy : ProcessActivity::Asleep;
}

}  // namespace scriva::x11
