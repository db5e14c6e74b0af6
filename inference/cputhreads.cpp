// The automatic thread count: one thread per physical performance core the process may run on.
//
// Generation is bound by compute up to about the memory bandwidth, and scales with cores, not with
// hardware threads: a second thread on the same core, or a thread on an efficiency core that the
// performance threads must wait for at every step, slows every token down. One thread more than the
// cores free to the process collapses generation, so the count never exceeds the logical CPUs of
// the process's affinity; from six cores on, one is left to the rest of the program and the system
// (the window, the worker, the desktop): at every step all threads wait for the slowest, so one
// compute thread pre-empted stalls them all.

#include "inference/cputhreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace lexcore {

int32_t countPerformanceCores(const std::vector<CpuCore>& cores) {
    if (cores.empty()) return 0;
    int32_t lowest = cores.front().efficiencyClass;
    int32_t highest = lowest;
    for (const CpuCore& c : cores) {
        lowest = std::min(lowest, c.efficiencyClass);
        highest = std::max(highest, c.efficiencyClass);
    }
    // Only a machine with cores of more than one class has efficiency cores to leave out.
    int32_t n = 0;
    for (const CpuCore& c : cores) {
        if (c.allowedCpus > 0 && (lowest == highest || c.efficiencyClass > lowest)) ++n;
    }
    return n;
}

int32_t automaticThreads() {
    // An override for machines shared with other work, which no rule can see (the test runs set it).
    if (const char* fixed = std::getenv("QUILLARA_THREADS"); fixed != nullptr && *fixed != '\0') {
        char* end = nullptr;
        const long n = std::strtol(fixed, &end, 10);
        if (end != nullptr && *end == '\0' && n >= 1 && n <= 256) return static_cast<int32_t>(n);
    }
    int32_t allowed = 0;
    const std::vector<CpuCore> cores = processCores(allowed);
    int32_t n = countPerformanceCores(cores);
    if (allowed > 0) n = std::min(n, allowed);
    if (n >= 6) --n;
    if (n <= 0) {
        // Nothing could be read: the logical CPUs, which is still never more than the machine has.
        n = static_cast<int32_t>(std::thread::hardware_concurrency());
    }
    return std::clamp<int32_t>(n, 1, 256);
}

}  // namespace lexcore
