// The screens file reader on arbitrary bytes: it must end with records and at most one
// damaged record, never read past the input; the records it read must write and read back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kalvero/screens/ScreenStream.h"
#include "platform/binio/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kalvero::screens;
    const ScreensFile file = ReadScreensFile(std::span<const uint8_t>(data, size));
    if (!file.damage && !file.records.empty()) {
        // A file read whole is written back byte for byte.
        platform::ByteWriter out;
        for (const ScreenRecord& r : file.records)
            WriteScreenRecord(out, r);
        if (out.size() != size || !std::equal(out.data().begin(), out.data().end(), data))
            std::abort();
    }
    if (file.damage && file.damage->offset > size)
        std::abort();
    return 0;
}
