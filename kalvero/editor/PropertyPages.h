#pragma once
// The properties dialog without its widgets: which page an object's kind shows, the texts the
// controls start with (ReadProperties) and how the texts the user leaves go back into the
// object (ApplyProperties). Texts are Windows-1250 bytes, as the objects hold them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/editor/ReloadRequests.h"
#include "kalvero/model/KindCatalogue.h"

namespace kalvero {

class TZmienna;

// The id text of kAutoId.
inline constexpr const char* kAutoIdText = "<Auto>";

// The kind's page (PropertyPage) and its help topic (0 for none).
int PageForKind(int32_t kind);
int HelpTopicForKind(int32_t kind);

// "%0.5g*$X%+0.5g" in the C locale ("1*$X+0").
std::string FormatScaling(double scale, double offset);
// A scale, the literal "*$X", an offset and nothing but blanks after it.
bool ParseScaling(std::string_view text, float& scale, float& offset);
// "h:m:s" with missing numbers 0 ("Nigdy" is 0), as seconds.
int32_t ParsePeriodText(std::string_view text);
// A period in days as "hh:nn:ss"; "Nigdy" when it is not above 0.
std::string FormatPeriodText(double days);
// A limit in the user's number format ("0.###"); empty for no limit (magnitude 1e20).
std::string FormatLimit(double value);
// The user's number format back; noLimit when the text is not one number (empty included).
double ParseLimit(std::string_view text, double noLimit);
// A whole number, or fallback when the text is not one.
int32_t WholeNumberOr(std::string_view text, int32_t fallback);
// Most registers per request: 10 when the text is not a number, 2 when outside 1-127.
int32_t BlockSizeFromText(std::string_view text);

// The controls' texts, states and visibility.
struct PropertyForm {
    int page = kPageEmpty;
    std::string name, description, idText;

    // Device page; deviceExtrasHidden hides address, port and block size.
    std::string address, periodSeconds, blockSize, typeLine;
    int portIndex = -1; // -1: no item
    bool disabled = false;
    bool deviceExtrasHidden = false;

    // Variable page.
    std::string expression, unit, format, minimum, maximum, element;
    std::vector<std::string> typeNames;
    int typeIndex = -1;
    bool typeVisible = true;
    bool limitsVisible = true;  // format, minimum, maximum, "Odczyt" and "Zapis"
    bool elementVisible = false;
    bool valuesFlagsVisible = false; // "Dokładnie", "Data i Czas"
    bool polled = false, writable = false, strictRefs = false, dateTime = false;

    // Alarm page.
    std::string condition, message, priority;
    // Archive trigger page.
    std::string source, mode, triggerPeriod;
    // Definition page: the configuration text, lines joined with CR LF.
    std::string definition;
    // DDE and TCP client pages.
    std::string service, topic, host, tcpPort;
    // Archive list page.
    std::string archivePeriod;
    bool archiveOff = false;
    // Link page.
    std::string linkFormula, linkDestination;
};

PropertyForm ReadProperties(TZmienna& obj);

struct ApplyOutcome {
    int messageId = 0;   // 0 applied; 40019, 40020, 40021: the string-table message
    std::string message; // a message of its own (UTF-8) when messageId is -1
    unsigned reload = 0; // kReload* bits to raise
    bool ok() const { return messageId == 0; }
};

// Checks every field of the form first and changes nothing when one is refused; then writes
// the form into the object.
ApplyOutcome ApplyProperties(TZmienna& obj, const PropertyForm& form);

} // namespace kalvero
