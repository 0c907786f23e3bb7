// Report templates from arbitrary bytes: the reader must reject or accept without reading past the
// data, and a template it accepts must save, and save the same bytes again after a reload.
#include "raport/core/Template.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    raport::ReportTemplate t;
    if (!raport::parseTemplate({data, size}, t).ok())
        return 0;
    std::vector<uint8_t> saved;
    if (!raport::encodeTemplate(t, saved).ok())
        std::abort(); // whatever was read can be written back
    raport::ReportTemplate again;
    std::vector<uint8_t> savedAgain;
    if (!raport::parseTemplate(saved, again).ok() || !raport::encodeTemplate(again, savedAgain).ok() ||
        savedAgain != saved)
        std::abort();
    return 0;
}
