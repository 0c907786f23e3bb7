#pragma once
// What every driver family's conformance test walks: the parameter tree as the parameter dialog
// walks it, and the read requests of a poll cycle.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kalvero/devices/DriverEngine.h"
#include "tests/devices/SimSlave.h"

namespace devtest {

// The groups the dialog shows (ParamName 1), by group number, with their names.
inline std::vector<std::pair<int, std::string>> VisibleGroups(kalvero::TDriver& dev)
{
    std::vector<std::pair<int, std::string>> groups;
    const int stride = dev.Family().stride;
    std::string name;
    for (int g = 0;; ++g) {
        const int r = dev.ParamName(g * stride, name);
        if (r == 0)
            break;
        if (r == 1)
            groups.emplace_back(g, name);
    }
    return groups;
}

// The items of a group the dialog shows (ParamName 2), by item number.
inline std::vector<int> VisibleItems(kalvero::TDriver& dev, int group)
{
    std::vector<int> items;
    const int stride = dev.Family().stride;
    std::string name;
    for (int n = 1; n < stride; ++n) {
        const int r = dev.ParamName(group * stride + n, name);
        if (r == 0)
            break;
        if (r == 2)
            items.push_back(n);
    }
    return items;
}

// Problems of the reads of one poll cycle: a read longer than `limit` registers, or a register
// read twice.
inline std::vector<std::string> CheckPollReads(const std::vector<Request>& log, int limit)
{
    std::vector<std::string> problems;
    std::set<int> seen;
    for (const auto& [first, count] : ReadBlocks(log, {3, 4})) {
        if (count > limit)
            problems.push_back("read of " + std::to_string(count) + " from " + std::to_string(first));
        for (int r = first; r < first + count; ++r)
            if (!seen.insert(r).second)
                problems.push_back("register " + std::to_string(r) + " read twice");
    }
    return problems;
}

} // namespace devtest
