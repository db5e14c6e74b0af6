// The automatic thread count: one thread per physical performance core the process may run on.
//
// Generation is bound by compute up to about the memory bandwidth, and scales with cores, not with
// hardware threads: a second thread on the same core, or a thread on an efficiency core that the
// performance threads must wait for at every step, slows every token down. One thread more than the
// cores free to the process collapses generation, so the count never exceeds the logical CPUs of
// the process's affinity; from six cores on, one is left to the rest of the program and the system
// (the window, the worker, the desktop): at every step all threads wait for the slowest, so one
// compute thread pre-empted stalls them all.

#include "cputhreads.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>

#include <fstream>
#include <sstream>
#endif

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

namespace {

#ifndef _WIN32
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
#else
// The process's cores on Windows: the processor-core records of the system, with their efficiency
// class (higher is faster), counted only where the process's affinity mask lets it run.
std::vector<CpuCore> processCores(int32_t& allowed) {
    allowed = 0;
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return {};
    for (DWORD_PTR m = processMask; m != 0; m &= m - 1) ++allowed;
    WORD group = 0;
    GROUP_AFFINITY threadGroup{};
    if (GetThreadGroupAffinity(GetCurrentThread(), &threadGroup)) group = threadGroup.Group;

    DWORD size = 0;
    GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
    if (!GetLogicalProcessorInformationEx(RelationProcessorCore, info, &size)) return {};
    std::vector<CpuCore> cores;
    for (DWORD at = 0; at < size;) {
        auto* record = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + at);
        if (record->Size == 0) break;
        if (record->Relationship == RelationProcessorCore) {
            CpuCore core;
            // EfficiencyClass is the byte after Flags (Windows 10 on; older systems leave it 0).
            // Read by position: MinGW's headers still call it part of Reserved.
            core.efficiencyClass = reinterpret_cast<const BYTE*>(&record->Processor)[1];
            for (WORD g = 0; g < record->Processor.GroupCount; ++g) {
                const GROUP_AFFINITY& ga = record->Processor.GroupMask[g];
                if (ga.Group != group) continue;
                for (KAFFINITY m = ga.Mask & processMask; m != 0; m &= m - 1) ++core.allowedCpus;
            }
            cores.push_back(core);
        }
        at += record->Size;
    }
    return cores;
}
#endif

}  // namespace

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
