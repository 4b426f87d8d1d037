#pragma once

// What a test process holds right now: open descriptors, threads, and children by state. Leak
// tests compare a census before and after.
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace pty2_testing {

struct ProcessCensus {
    int descriptors = 0;
    int threads = 0;
    int children = 0;
    int zombies = 0;

    bool operator==(const ProcessCensus &) const = default;

    // Holds nothing beyond `before`. Less is fine: work of an earlier test may end meanwhile.
    bool within(const ProcessCensus &before) const {
        return descriptors <= before.descriptors && threads <= before.threads && children <= before.children &&
               zombies <= before.zombies;
    }

    static int countEntries(const char *folder) {
        int n = 0;
        if (DIR *d = opendir(folder)) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    ++n;
            closedir(d);
        }
        return n;
    }

    static ProcessCensus take() {
        ProcessCensus c;
        c.descriptors = countEntries("/proc/self/fd") - 1;  // less the one listing the folder
        c.threads = countEntries("/proc/self/task");
        const pid_t self = getpid();
        if (DIR *d = opendir("/proc")) {
            while (dirent *e = readdir(d)) {
                if (e->d_name[0] < '0' || e->d_name[0] > '9')
                    continue;
                std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
                std::string line;
                if (!std::getline(stat, line))
                    continue;
                // pid (comm) state ppid ...; comm may hold spaces and parentheses.
                const auto close = line.rfind(')');
                if (close == std::string::npos)
                    continue;
                std::istringstream rest(line.substr(close + 1));
                char state = 0;
                int ppid = 0;
                rest >> state >> ppid;
                if (ppid != self)
                    continue;
                ++c.children;
                if (state == 'Z')
                    ++c.zombies;
            }
            closedir(d);
        }
        return c;
    }
};

inline std::ostream &operator<<(std::ostream &os, const ProcessCensus &c) {
    return os << "{descriptors " << c.descriptors << ", threads " << c.threads << ", children " << c.children
              << ", zombies " << c.zombies << "}";
}

}  // namespace pty2_testing
