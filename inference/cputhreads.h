// The automatic thread count of the inference library (internal to lexcore).
#pragma once

#include <stdint.h>

#include <vector>

namespace lexcore {

// One physical core as the platform describes it.
struct CpuCore {
    int32_t efficiencyClass = 0;  // higher is faster; equal on a machine with one kind of core
    int32_t allowedCpus = 0;      // its logical CPUs the process may run on
};

// The machine's physical cores, each with the logical CPUs of it that the process may run on, and
// in `allowed` the number of logical CPUs the process may run on (its CPU affinity). Empty, with
// `allowed` 0, when the system tells nothing. Each system has its own file, chosen by the build:
// cputhreads_linux.cpp, cputhreads_win32.cpp.
std::vector<CpuCore> processCores(int32_t& allowed);

// Cores the process may run on, leaving out the slowest class when the machine has more than one.
int32_t countPerformanceCores(const std::vector<CpuCore>& cores);

// Physical performance cores of the process's CPU affinity, at most its logical CPUs, one fewer
// from six on; at least 1.
int32_t automaticThreads();

}  // namespace lexcore
