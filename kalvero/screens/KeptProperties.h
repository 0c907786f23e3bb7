#pragma once
// Elements whose stored form carries many properties of the class library that this program
// does not use (chart axes and legends, grid options, button glyphs): the properties their
// class table does not know are kept as read and written back after the known ones.
#include <vector>

#include "kalvero/screens/ScreenStream.h"

namespace kalvero {

class TKeptProperties {
public:
    virtual ~TKeptProperties() = default;
    std::vector<screens::StreamProperty> keptProperties;
};

} // namespace kalvero
