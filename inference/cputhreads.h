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

// Cores the process may run on, leaving out the slowest class when the machine has more than one.
int32_t countPerformanceCores(const std::vector<CpuCore>& cores);

// Physical performance cores of the process's CPU affinity, at most its logical CPUs, one fewer
// from six on; at least 1.
int32_t automaticThreads();

}  // namespace lexcore
