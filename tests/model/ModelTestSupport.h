#pragma once
// Shared helpers of the model tests: fixture files and a small prototype registry.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero::test {

inline std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream f(std::string(KALVERO_SOURCE_DIR) + "/tests/model/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Installs a registry with a numeric prototype (kind 1) and a dictionary prototype (kind 100)
// for the life of the object, and removes it afterwards.
class ScopedRegistry {
public:
    // protoConfig: the numeric prototype's configuration text, which children keep when their
    // record stores none.
    explicit ScopedRegistry(const char* protoConfig = "proto-config") : registry_("Registry", "", 0)
    {
        auto* num = new TZmiennaNum();
        num->id = 1;
        std::string config = protoConfig;
        num->ConfigText(config, 0);
        registry_.AddChild(num);
        auto* dict = new TSlownik("ProtoDict", "Prototyp", 100);
        dict->id = 2;
        registry_.AddChild(dict);
        SetPrototypeRegistry(&registry_);
    }
    ~ScopedRegistry() { SetPrototypeRegistry(nullptr); }
    TSlownik& registry() { return registry_; }

private:
    TSlownik registry_;
};

} // namespace kalvero::test
