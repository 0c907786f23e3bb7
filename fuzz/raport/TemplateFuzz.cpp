// Report templates from arbitrary bytes: the reader must reject or accept without reading past the
// data, and a template it accepts must save, and save the same bytes again after a reload. Its
// statement periods, whatever they hold, must classify any time of a year into a peak class.
#include "raport/core/PeakZones.h"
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
    const raport::PeakSettings peaks = raport::peakSettingsOf(t.periods);
    for (const archive::TimeMs time : {archive::msOf(2024, 2, 29, 12), archive::msOf(2026, 1, 1),
                                       archive::msOf(2026, 12, 31, 23, 59, 59, 999)}) {
        const int c = raport::ClassifyPeak(peaks, time);
        if (c < 0 || c > 2)
            std::abort();
    }
    return 0;
}
