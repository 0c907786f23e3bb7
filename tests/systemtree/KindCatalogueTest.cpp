// The kind catalogues: each kind code written once, and every row built either by a class or
// by its stand-in, never by neither.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"

namespace kalvero {
namespace {

TEST(KindCatalogue, EveryKindCodeIsWrittenOnce)
{
    // A code repeats only for concentrator archives (one kind, several concentrators), as
    // another template of the same class beside its first row.
    std::map<int32_t, const KindDescriptor*> seen;
    for (const KindCatalogue& c : KindCatalogues()) {
        const KindDescriptor* previous = nullptr;
        for (const KindDescriptor& row : c.rows) {
            SCOPED_TRACE(row.name);
            auto [it, fresh] = seen.emplace(row.kind, &row);
            if (!fresh) {
                EXPECT_EQ(c.section, KindSection::Archives) << "kind " << row.kind << " written twice";
                ASSERT_NE(previous, nullptr);
                EXPECT_EQ(previous->kind, row.kind);
                EXPECT_STREQ(it->second->className, row.className);
                EXPECT_STRNE(it->second->name, row.name);
            }
            EXPECT_NE(std::string(row.className), "");
            EXPECT_NE(std::string(row.name), "");
            EXPECT_FALSE(KindDescription(row).empty());
            EXPECT_EQ(SectionOf(row), c.section);
            previous = &row;
        }
    }
}

TEST(KindCatalogue, EveryRowIsBuiltByItsClassOrItsStandIn)
{
    // The model alone: its own classes build their rows; every other row is a stand-in of that
    // row, with the row's block limit where the row gives one.
    for (const KindDescriptor& row : KindTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        ASSERT_NE(obj, nullptr) << "neither a class nor a stand-in";
        EXPECT_EQ(obj->kind, row.kind);
        EXPECT_STREQ(obj->Name(), row.name);
        const StandInRow* standIn = StandInRowOf(*obj);
        EXPECT_NE(ClassFactory(row) != nullptr, standIn != nullptr);
        if (!standIn)
            continue;
        EXPECT_STREQ(standIn->className, row.className);
        if (row.blockLimit) {
            EXPECT_EQ(standIn->blockLimit, row.blockLimit);
        }
    }
}

TEST(KindCatalogue, ASuppliedClassReplacesTheStandInOfEveryRowOfThatClass)
{
    EXPECT_EQ(SetClassFactory("TNoSuchClass", MakeObjectOf<TSlownik>), 0u);
    // Kind 83 has two rows and one code.
    ASSERT_EQ(SetClassFactory("TWendo", MakeObjectOf<TSlownik>), 1u);
    for (const KindDescriptor& row : KindTable()) {
        if (std::string(row.className) != "TWendo")
            continue;
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        EXPECT_EQ(StandInRowOf(*obj), nullptr) << row.name;
        EXPECT_STREQ(obj->Name(), row.name);
    }
    SetClassFactory("TWendo", nullptr);
    std::unique_ptr<TZmienna> back(ConstructKind(83));
    EXPECT_NE(StandInRowOf(*back), nullptr);
}

} // namespace
} // namespace kalvero
