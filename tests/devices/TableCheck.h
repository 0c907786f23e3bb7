#pragma once
// Checks of a driver family's tables that every family test runs: the rows of each model in
// ascending registers with the expected count, multi-register rows not overlapping the next,
// every string id present in the string table, and every group reply fitting the reply area.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kalvero/devices/DriverTables.h"

namespace devtest {

struct ModelRows {
    int32_t kind;  // a kind code of the family
    size_t rows;   // measured-variable rows that model gets
};

struct TableExpect {
    std::vector<ModelRows> models;
    size_t groups = 0;
};

// One line per problem found; empty when the tables are sound.
std::vector<std::string> CheckFamilyTables(const kalvero::TDriverFamily& family, const TableExpect& expect);

} // namespace devtest
