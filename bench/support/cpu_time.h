#pragma once
// Processor time for the benchmarks that race an outside program: a busy machine stretches the
// time on the clock of both sides unevenly, while the work each side does stays about the same.

#include <sys/resource.h>

namespace bench_support {

// User and system time of this process and of the programs it ran and waited for, in seconds.
inline double cpuSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

}  // namespace bench_support
