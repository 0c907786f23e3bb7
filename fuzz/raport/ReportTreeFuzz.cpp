// Report tree files from arbitrary bytes: whatever the reader accepts must be written back and
// read again as the same tree.
#include "raport/core/ReportTree.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const raport::TreeRead t = raport::parseReportTree(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string bytes;
    if (!raport::encodeReportTree(t.groups, bytes))
        return 0; // a value with a line break from a damaged file cannot be written back
    const raport::TreeRead again = raport::parseReportTree(bytes);
    if (again.groups.size() != t.groups.size())
        std::abort();
    for (size_t g = 0; g < t.groups.size(); ++g) {
        if (again.groups[g].name != t.groups[g].name || again.groups[g].reports.size() != t.groups[g].reports.size())
            std::abort();
        for (size_t r = 0; r < t.groups[g].reports.size(); ++r) {
            const auto& a = t.groups[g].reports[r];
            const auto& b = again.groups[g].reports[r];
            if (a.name != b.name || a.file != b.file || a.data != b.data || a.image != b.image)
                std::abort();
        }
    }
    return 0;
}
