#pragma once
// What every driver family's conformance test walks: the parameter tree as the parameter dialog
// walks it, and the read requests of a poll cycle; and the checks built on them: one poll cycle
// that must store each variable's seed, and every shown item written back with the text it
// shows.
#include <functional>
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

// The names of the groups the dialog shows, in UTF-8.
std::vector<std::string> VisibleGroupNames(kalvero::TDriver& dev);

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

// Puts the register contents of a measured variable into the slave and returns the raw value
// the variable must get from them (before its scale and offset).
using PollSeed = std::function<double(SimSlave& slave, const kalvero::TZmienna& v)>;

// The default seed: a small whole number from the register, stored as the family's poll areas
// say (a float or 32-bit value in one register number, else a 16-bit register).
double SeedByArea(const kalvero::TDriverFamily& family, SimSlave& slave, const kalvero::TZmienna& v);
// The same with the family of the variable's own driver.
double SeedByOwnArea(SimSlave& slave, const kalvero::TZmienna& v);

// A raw value put where the poll areas of the families built on the 7000 float area read it:
// a float in one register number from 7000 on, a 16-bit word below.
void PutRaw(SimSlave& slave, int reg, double raw);

// One poll cycle of `dev` (its variables created, on the rig's port 0): every variable valid
// with seed x scale + offset, no request longer than the block limit, no register read twice.
// One line per problem.
std::vector<std::string> CheckPollCycle(SimRig& rig, SimSlave& slave, kalvero::TDriver& dev, const PollSeed& seed);

// The parameter tree of `dev` walked as the dialog walks it: the groups it shows (in `shown`);
// each shown group read, each shown item's text written back. Read-only items must answer 16
// and send nothing; items whose range is empty 33; every other item 1 with the slave's
// registers unchanged (secret items show "****" and are not written). The slave is filled
// first with values inside every item's range.
std::vector<std::string> CheckParameterTree(SimSlave& slave, kalvero::TDriver& dev, std::vector<int>& shown);
std::vector<std::string> CheckParameterTree(SimSlave& slave, kalvero::TDriver& dev);

} // namespace devtest
