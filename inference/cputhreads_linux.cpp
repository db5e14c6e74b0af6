// The process's cores on Linux, read from its CPU affinity and sysfs.

#include "inference/cputhreads.h"

#include <sched.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace lexcore {

namespace {

// The whole first line of a small sysfs file; empty when it cannot be read.
std::string readLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// CPU numbers of a sysfs list such as "0-3,8,10-11".
std::set<int> parseCpuList(const std::string& list) {
    std::set<int> cpus;
    std::stringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.empty()) continue;
        try {
            const size_t dash = part.find('-');
            const int from = std::stoi(part.substr(0, dash));
            const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
            for (int c = from; c <= to && c - from < 4096; ++c) cpus.insert(c);
        } catch (...) {
            return {};
        }
    }
    return cpus;
}

}  // namespace

// The process's cores on Linux. Cores are told apart by their sibling list; the class is 1 for the
// performance cores of a hybrid Intel part (listed in /sys/devices/cpu_core/cpus), else the core's
// highest frequency in MHz, which tells big from little cores on other parts.
std::vector<CpuCore> processCores(int32_t& allowed) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
        }
    }
    allowed = static_cast<int32_t>(cpus.size());
    const std::set<int> hybridPerformance = parseCpuList(readLine("/sys/devices/cpu_core/cpus"));
    std::map<std::string, CpuCore> byCore;
    for (int c : cpus) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(c);
        std::string siblings = readLine(base + "/topology/core_cpus_list");
        if (siblings.empty()) siblings = readLine(base + "/topology/thread_siblings_list");
        if (siblings.empty()) siblings = std::to_string(c);
        int32_t cls = 0;
        if (!hybridPerformance.empty()) {
            cls = hybridPerformance.count(c) ? 1 : 0;
        } else {
            const std::string khz = readLine(base + "/cpufreq/cpuinfo_max_freq");
            try {
                if (!khz.empty()) cls = static_cast<int32_t>(std::stol(khz) / 1000);
            } catch (...) {
                cls = 0;
            }
        }
        CpuCore& core = byCore[siblings];
        core.efficiencyClass = std::max(core.efficiencyClass, cls);
        ++core.allowedCpus;
    }
    std::vector<CpuCore> cores;
    for (const auto& [key, core] : byCore) cores.push_back(core);
    return cores;
}

}  // namespace lexcore
