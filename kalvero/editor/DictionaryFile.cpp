/*
 * Writes a single dictionary as a tag, a count of 1 and its own record, and reads such data back
 * object by object. Each object is built by cloning the registered prototype for its kind code,
 * loaded from the stream and handed to the caller. The return code says why the reading stopped.
 */
#include "kalvero/editor/DictionaryFile.h"

#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

std::vector<uint8_t> EncodeDictionary(TZmienna& dictionary)
{
    platform::ByteWriter w;
    w.u16(kDictionaryTag);
    w.i32(1);
    dictionary.SaveToStream(w);
    return std::move(w.data());
}

int DecodeDictionaries(std::span<const uint8_t> bytes, const std::function<bool(TZmienna* obj)>& take)
{
    platform::ByteReader in(bytes);
    uint16_t tag = 0;
    if (!in.u16(tag) || tag != kDictionaryTag)
        return kDictionaryBadTag;
    int32_t count = 0;
    if (!in.i32(count))
        return kDictionaryDamaged;

    TSlownik* registry = PrototypeRegistry();
    while (!in.atEnd()) {
        uint32_t code = 0;
        if (!in.u32(code))
            return kDictionaryDamaged;
        // A kind code of 0, a missing registry or an unregistered code all stop the reading as an
        // unknown kind.
        TZmienna* proto = registry && code != 0 ? registry->FindByType(static_cast<int32_t>(code)) : nullptr;
        if (!proto)
            return kDictionaryUnknownKind;
        TZmienna* obj = proto->Clone();
        // Clears the link on the fresh clone, and again after loading below, so every object
        // reaches take without a link.
        obj->SetNextLink(nullptr);
        // A half-read object would join the configuration with whatever the record left in it.
        if (!obj->LoadFromStream(in) || !in.ok()) {
            obj->SetNextLink(nullptr);
            delete obj;
            return kDictionaryDamaged;
        }
        obj->SetNextLink(nullptr);
        // A false answer from take stops the reading. Any records left in the bytes are not read.
        if (!take(obj))
            return kDictionaryStopped;
    }
    return kDictionaryEnd;
}

} // namespace kalvero
