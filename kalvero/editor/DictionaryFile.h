#pragma once
// Dictionary files (.DEV): one dictionary with its settings and children, to copy devices and
// lists between configurations.
//   u16 tag 1281, i32 number of records (written as 1, not used when reading), then object
//   records (kind code first) to the end of the file.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kalvero {

class TZmienna;

inline constexpr uint16_t kDictionaryTag = 1281;

enum DictionaryReadResult : int {
    kDictionaryEnd = 0,         // every record was read and taken
    kDictionaryBadTag = 1,      // the file is too short for its tag or the tag is wrong
    kDictionaryUnknownKind = 2, // a record's kind code has no prototype
    kDictionaryDamaged = 3,     // the file ends inside a record or a record is inconsistent
    kDictionaryStopped = 4,     // the taker refused an object
};

std::vector<uint8_t> EncodeDictionary(TZmienna& dictionary);

// Reads the records one after the other. Every whole object goes to take, which owns it from
// then on (also when it refuses it); false from take ends reading. A damaged or unknown record
// ends reading; the objects taken before it stay taken. Never reads past the bytes.
int DecodeDictionaries(std::span<const uint8_t> bytes, const std::function<bool(TZmienna* obj)>& take);

} // namespace kalvero
