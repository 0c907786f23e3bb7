#pragma once
// The basic quantities of three-phase network meters, as several meter families name them: the
// name, the unit and the string-table id of the description.
#include <cstdint>
#include <string_view>

namespace kalvero {

struct TMeterQuantity {
    const char* name;
    const char* unit;
    uint16_t id;
};

// The 34 basic rows of 7500 to 7533, in that order.
inline constexpr TMeterQuantity kMeterBasic[] = {
    {"U1", "V", 53568},   {"I1", "A", 53569},  {"P1", "W", 53570},   {"Q1", "VAr", 53571}, {"S1", "VA", 53572},
    {"Pf1", nullptr, 53573}, {"tf1", nullptr, 53574}, {"U2", "V", 53575}, {"I2", "A", 53576}, {"P2", "W", 53577},
    {"Q2", "VAr", 53578}, {"S2", "VA", 53579}, {"Pf2", nullptr, 53580}, {"tf2", nullptr, 53581}, {"U3", "V", 53582},
    {"I3", "A", 53583},   {"P3", "W", 53584},  {"Q3", "VAr", 53585}, {"S3", "VA", 53586},  {"Pf3", nullptr, 53587},
    {"tf3", nullptr, 53588}, {"Us", "V", 53589}, {"Is", "A", 53590},  {"P", "W", 53591},    {"Q", "VAr", 53592},
    {"S", "VA", 53593},   {"Pf", nullptr, 53594}, {"tf", nullptr, 53595}, {"f", "Hz", 53596}, {"U12", "V", 53597},
    {"U23", "V", 53598},  {"U31", "V", 53599}, {"U123", "V", 53600}, {"Pav", "W", 53601},
};

// The quantity of that name, or null.
inline const TMeterQuantity* MeterQuantity(std::string_view name)
{
    for (const TMeterQuantity& q : kMeterBasic)
        if (name == q.name)
            return &q;
    return nullptr;
}

} // namespace kalvero
