#pragma once
// The kind catalogues: one table per family of kinds, each row the one place a kind code is
// written with its class, default name, description and block limit. The prototype registry,
// the template catalogue and the stand-ins are all made from these rows.
//
// The rows live in the model, below every library, so a program built without the device
// drivers (the configuration tool) still knows every kind; a library that has a kind's class
// supplies it by class name (SetClassFactory).
#include <cstdint>
#include <span>
#include <string>

namespace kalvero {

class TZmienna;

// What follows the string-table text in a kind's description.
enum class NameSuffix {
    None,
    Name,      // the model name appended ("Miernik " + "JomekU")
    SpaceName, // a blank and the model name ("Miernik parametrów sieci" + " " + "Orvel")
};

// Builds an object of a kind as the class's constructor does: (name, description, kind code).
// Classes whose constructors take fewer arguments ignore the rest.
using MakeObject = TZmienna* (*)(const char* name, const char* description, int32_t kind);

// The one factory for every class constructed from (name, description, kind).
template <class T> TZmienna* MakeObjectOf(const char* name, const char* description, int32_t kind)
{
    return new T(name, description, kind);
}

// Where a family's rows stand: the template catalogue offers the sections in its own order.
enum class KindSection {
    System,   // the fixed lists of the system tree
    Clients,  // client lists (DDE, TCP)
    Drivers,  // register drivers: a template each, with its variables
    Archives, // concentrator archives: a template each, variables come on download
    Generic,  // generic devices: a template each, without variables
    Displays, // digital displays: a template each, without variables
    Members,  // what the lists hold: variables, alarms, triggers, views, links
    Services, // the link list and the averages device: a template each, last
};

// The properties dialog's pages, by their index in its notebook.
enum PropertyPage : int {
    kPageEmpty = 0,
    kPageDevice = 1,
    kPageVariable = 2,
    kPageAlarm = 3,
    kPageTrigger = 4,
    kPageDefinition = 5,
    kPageDdeClient = 6,
    kPageArchive = 7,
    kPageTcpClient = 8,
    kPageLink = 9,
};

// What the places that treat kinds alike ask of a kind.
struct KindTraits {
    PropertyPage page;      // the properties dialog's page
    uint8_t helpTopic;      // that page's help topic (context number); 0: none
    bool device;            // a device dictionary: its page sets address, port and block size
    bool alarmRow;          // the Alarm table names it as an event source ("Brak odpowiedzi")
    bool ddeItems;          // the DDE server publishes each of its children
    bool parameterTree;     // the device parameter dialog offers it
};

struct KindDescriptor {
    int32_t kind;
    KindTraits traits;
    const char* className;
    const char* name;
    uint16_t descriptionId; // 0: no string-table text
    const char* literal;    // UTF-8 text appended to the string-table text (or the whole
                            // description when descriptionId is 0); may be null
    NameSuffix suffix;
    int32_t blockLimit;     // register drivers and archives: the constructor's block limit
    MakeObject make;        // the model's own classes; null: supplied by another library
};

struct KindCatalogue {
    KindSection section;
    std::span<const KindDescriptor> rows;
};

// The family catalogues in registry order.
std::span<const KindCatalogue> KindCatalogues();
// Every row of every catalogue, in registry order.
std::span<const KindDescriptor> KindTable();
// The section of a row of KindTable().
KindSection SectionOf(const KindDescriptor& row);
// The first row of a kind code (kind 83 has two; the first is "Wendo"). Null when none.
const KindDescriptor* FindKind(int32_t kind);
// The row's description as the class's constructor receives it (Windows-1250).
std::string KindDescription(const KindDescriptor& row);
// Whether a child's stored kind code names a kind: a register data type (1 to 9, what the
// variables of every list and driver carry) or a catalogue row. A child of any other code still
// loads, as a clone of its list's child prototype carrying that code; the program only names it.
bool IsKnownChildKind(int32_t kind);
// The traits of a kind code: its row's, or for a code without a row (only a child's stored
// code can be one) those of the band of codes it lies in.
KindTraits TraitsOfKind(int32_t kind);

} // namespace kalvero
