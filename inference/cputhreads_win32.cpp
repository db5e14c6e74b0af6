// The process's cores on Windows, read from its affinity mask and the processor-core records.

#include "inference/cputhreads.h"

#include <windows.h>

namespace lexcore {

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

}  // namespace lexcore
