// The device classes in the prototype registry and the template catalogue, the register
// profiles of the ready-made Modbus devices, and the records they are stored in.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/devices/Tamsorbus.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/System.h"
#include "kalvero/model/UnknownKinds.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

std::string Ansi(const char* utf8) { return platform::utf8ToCp1250(utf8); }

class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registry exists before the classes arrive: they replace its stand-ins in place.
        BuildPrototypeRegistry();
        RegisterDeviceClasses();
    }
};

TEST_F(Registered, PrototypesAreTheRealClasses)
{
    TSlownik& registry = BuildPrototypeRegistry();
    auto* modbus = dynamic_cast<TModbus*>(registry.FindByType(kKindModbus));
    ASSERT_NE(modbus, nullptr);
    EXPECT_EQ(modbus->address, 0u);
    EXPECT_EQ(modbus->blockLimit, 10);
    auto* tams = dynamic_cast<TTamsorbus*>(registry.FindByType(kKindTamsorbus));
    ASSERT_NE(tams, nullptr);
    EXPECT_EQ(tams->address, 0u);
    auto* ambro = dynamic_cast<TAmbro*>(registry.FindByType(kKindAmbro));
    ASSERT_NE(ambro, nullptr);
    EXPECT_STREQ(ambro->Name(), "Ambro");
    EXPECT_EQ(std::string(ambro->Description()), Ansi("Regulator Ambro"));
    EXPECT_EQ(ambro->address, 1u);
    EXPECT_EQ(ambro->FirstChild(), nullptr);
    // The registry keeps its order: the prototype after Ambro is still the same kind as before.
    EXPECT_EQ(ambro->Next()->kind, 142);
    // A clone of a prototype is what a configuration reader gets.
    std::unique_ptr<TZmienna> copy(registry.FindByType(kKindModbus)->Clone());
    EXPECT_NE(dynamic_cast<TModbus*>(copy.get()), nullptr);
}

TEST_F(Registered, EveryDeviceKindHasItsRealClass)
{
    // Every kind the parameter dialog offers as a device, the TCP client list aside (a link).
    size_t devices = 0;
    for (const KindDescriptor& row : KindTable()) {
        if (!((row.kind >= 50 && row.kind <= 199) || (row.kind >= 1024 && row.kind <= 1279)))
            continue;
        ++devices;
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        ASSERT_NE(obj, nullptr) << row.name;
        EXPECT_EQ(StandInRowOf(*obj), nullptr) << row.kind << " " << row.name;
        EXPECT_EQ(obj->kind, row.kind) << row.name;
    }
    EXPECT_GT(devices, 0u);
}

TEST_F(Registered, EveryKindIsBuiltByExactlyOneOfAClassOrAStandIn)
{
    // This library supplies every device class by name; the client lists are another's.
    for (const KindDescriptor& row : KindTable()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        ASSERT_NE(obj, nullptr);
        const bool standIn = StandInRowOf(*obj) != nullptr;
        EXPECT_NE(ClassFactory(row) != nullptr, standIn);
        EXPECT_EQ(standIn, SectionOf(row) == KindSection::Clients);
        EXPECT_EQ(obj->kind, row.kind);
        EXPECT_STREQ(obj->Name(), row.name);
        EXPECT_EQ(std::string(obj->Description()), KindDescription(row).substr(0, kDescriptionSize - 1));
    }
}

TEST_F(Registered, EveryDriverKindHasItsModelInItsFamily)
{
    // A kind the catalogue offers but its family's models table misses would get the family's
    // default mask and none of its model's registers; the row's block limit must reach the
    // device too.
    for (const KindDescriptor& row : KindTable()) {
        if (SectionOf(row) != KindSection::Drivers)
            continue;
        SCOPED_TRACE(row.name);
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        auto* driver = dynamic_cast<TDriver*>(obj.get());
        ASSERT_NE(driver, nullptr);
        EXPECT_STREQ(driver->Family().className, row.className);
        size_t models = 0;
        for (const TKindMask& m : driver->Family().models)
            models += m.kind == row.kind;
        EXPECT_EQ(models, 1u);
        EXPECT_EQ(driver->blockLimit, row.blockLimit);
    }
}

TEST_F(Registered, AStandInWritesWhatItsClassWrites)
{
    // A program without the drivers (the configuration tool) writes a device through its
    // stand-in, made from the kind's row: a new object must be stored as its class stores it.
    for (const KindDescriptor& row : KindTable()) {
        if (!FindStandInRow(row.kind) || SectionOf(row) == KindSection::Clients)
            continue;
        SCOPED_TRACE(row.name);
        std::unique_ptr<TZmienna> real(ConstructKind(row));
        std::unique_ptr<TZmienna> standIn(NewStandIn(row.kind, row.name, KindDescription(row).c_str()));
        ASSERT_NE(standIn, nullptr);
        standIn->serial = real->serial;
        platform::ByteWriter a, b;
        real->SaveToStream(a);
        standIn->SaveToStream(b);
        EXPECT_EQ(a.data(), b.data());
    }
}

struct ProfileCase {
    const char* name;
    size_t variables;
    size_t writable;
    int32_t blockLimit;
    int firstRegister;
    const char* firstDescription; // UTF-8
};

TEST_F(Registered, CatalogueTemplates)
{
    TSystem sys;
    sys.Init();
    TTemplateCatalogue& catalogue = sys.Catalogue();
    const std::vector<ProfileCase> cases = {
        {"Ambro", 8, 0, 25, 4000, "Rejestr poleceń"},
        {"Abvo", 40, 0, 50, 7500, "Napięcie fazy L1"},
        {"Hudra", 33, 0, 50, 7500, "Napięcie fazy L1"},
        {"HudraHar", 39, 0, 50, 7500, "Napięcie fazy L1"},
        {"Nevrik", 38, 0, 60, 7500, "Napięcie fazy L1"},
        {"Modbus", 0, 0, 10, 0, nullptr},
        {"Tamsorbus", 0, 0, 10, 0, nullptr},
        {"UlvanU", 13, 0, 40, 7000, "Identyfikator"},
        {"Ulvano", 16, 0, 40, 7000, "Identyfikator"},
        {"UlvanP", 20, 0, 40, 7000, "Napięcie skuteczne"},
        {"UlvanH", 16, 0, 40, 7000, "Napięcie"},
        {"Cidvo", 29, 8, 126, 7000, "wartość mierzona na wejściu 1"},
        {"Tavik", 17, 0, 100, 7000, "Temperatura"},
        {"Wobra", 10, 0, 40, 7516, "Wejście 1 k1"},
        {"PelmoP", 25, 0, 40, 7500, "Napięcie skuteczne"},
        {"Countis", 11, 0, 50, 768, "Miernik 1"},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = dynamic_cast<TSlownik*>(catalogue.FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr);
        size_t n = 0, writable = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next()) {
            ++n;
            if (v->TestFlags(zfWritable))
                ++writable;
            EXPECT_EQ(v->Parent(), d);
            EXPECT_GE(v->kind, 1);
            EXPECT_LE(v->kind, 8);
        }
        EXPECT_EQ(n, c.variables);
        EXPECT_EQ(writable, c.writable);
        EXPECT_EQ(d->blockLimit, c.blockLimit);
        if (c.firstDescription) {
            EXPECT_EQ(d->FirstChild()->id, c.firstRegister);
            EXPECT_EQ(std::string(d->FirstChild()->Description()), Ansi(c.firstDescription));
        }
    }

    // Ulvan transducers share one table: the model bits choose the unit of register 7022.
    auto unitOf = [&](const char* device, int reg) {
        auto* d = dynamic_cast<TSlownik*>(catalogue.FindByPath(device, 2));
        return dynamic_cast<TZmiennaNum*>(d->FindById(reg))->unit;
    };
    EXPECT_EQ(unitOf("UlvanU", 7022), Ansi("°C"));
    EXPECT_EQ(unitOf("Ulvano", 7022), "");
    // Cidvo puts the channel in front of the description, within the description's width.
    auto* cidvo = dynamic_cast<TSlownik*>(catalogue.FindByPath("Cidvo", 2));
    EXPECT_EQ(std::string(cidvo->FindById(7602)->Description()), Ansi("K1-Start/stop programu"));
    EXPECT_EQ(std::string(cidvo->FindById(7640)->Description()).size(), 39u);
    EXPECT_TRUE(cidvo->FindById(7630)->TestFlags(zfWritable));
    EXPECT_FALSE(cidvo->FindById(7638)->TestFlags(zfWritable));
    auto* pelmo = dynamic_cast<TSlownik*>(catalogue.FindByPath("PelmoP", 2));
    EXPECT_EQ(pelmo->FindById(7513)->kind, 5);
    EXPECT_EQ(pelmo->FindById(7509), nullptr);
}

// A configuration holding a copy of every template, saved and read back: no variable a driver
// builds carries a kind code that the load would name as unknown.
TEST_F(Registered, NoTemplateVariableHasAnUnknownKind)
{
    TSystem sys;
    sys.Init();
    size_t copies = 0;
    for (TZmienna* t = sys.Catalogue().FirstChild(); t; t = t->Next()) {
        TZmienna* copy = t->Clone();
        copy->id = 0x7FFF;
        ASSERT_EQ(sys.InsertAfter(copy), 0);
        ++copies;
    }
    ASSERT_GT(copies, 60u);
    auto named = [](TZmienna* o) { return o ? std::string(o->Name()) + " kind " + std::to_string(o->kind) : ""; };
    EXPECT_EQ(FirstOfUnknownKind(sys), nullptr) << named(FirstOfUnknownKind(sys));

    const std::vector<uint8_t> bytes = EncodeConfig(sys, DefaultPortRecords());
    TSystem read;
    PortRecords ports = DefaultPortRecords();
    ASSERT_EQ(DecodeConfig(read, bytes, ports), kConfigOk);
    EXPECT_EQ(FirstOfUnknownKind(read), nullptr) << named(FirstOfUnknownKind(read));
}

TEST_F(Registered, DeviceRecordsRoundTrip)
{
    TSlownik& registry = BuildPrototypeRegistry();
    TModbus dev(7);
    dev.SetName("Licznik");
    dev.port = 3;
    dev.SetPeriod(15);
    dev.blockLimit = 40;
    BuildWobraTemplate(dev);
    platform::ByteWriter w;
    dev.SaveToStream(w);

    platform::ByteReader r(w.data());
    uint32_t kind = 0;
    ASSERT_TRUE(r.u32(kind));
    std::unique_ptr<TZmienna> loaded(registry.FindByType(int32_t(kind))->Clone());
    ASSERT_TRUE(loaded->LoadFromStream(r));
    auto* d = dynamic_cast<TModbus*>(loaded.get());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Name(), "Wobra");
    EXPECT_EQ(d->address, 7u);
    EXPECT_EQ(d->port, 3);
    EXPECT_EQ(d->period, 15);
    EXPECT_EQ(d->blockLimit, 40);
    size_t n = 0;
    for (TZmienna* v = d->FirstChild(); v; v = v->Next(), ++n)
        EXPECT_EQ(v->kind, 4);
    EXPECT_EQ(n, 10u);
    platform::ByteWriter again;
    d->SaveToStream(again);
    EXPECT_EQ(again.data(), w.data());
}

} // namespace
} // namespace kalvero
