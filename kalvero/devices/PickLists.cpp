/*
 * Looks up entries of a carriage-return-separated text list, numbered upward from a given first
 * number, by walking it one separator at a time.
 */
#include "kalvero/devices/PickLists.h"

namespace kalvero {

std::string_view PickListEntry(std::string_view list, int first, int number)
{
    int k = first;
    size_t pos = 0;
    for (;;) {
        size_t cr = list.find('\r', pos);
        std::string_view entry = list.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
        // A number below `first` never matches, so the walk runs to the last entry and yields an
        // empty view.
        if (k == number)
            return entry;
        if (cr == std::string_view::npos)
            return std::string_view();
        pos = cr + 1;
        ++k;
    }
}

int PickListNumber(std::string_view list, int first, std::string_view text)
{
    int k = first;
    size_t pos = 0;
    for (;;) {
        size_t cr = list.find('\r', pos);
        std::string_view entry = list.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
        if (entry == text)
            return k;
        if (cr == std::string_view::npos)
            return -1;
        pos = cr + 1;
        ++k;
    }
}

} // namespace kalvero
