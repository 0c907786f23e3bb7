/*
 * Turns an object's fields into the texts of the properties dialog and back. ReadProperties takes
 * the page from the kind's traits and fills only that page's fields of a PropertyForm, after
 * casting the object to the class that page edits. ApplyProperties runs every check first (name,
 * id, device address, formula or scaling, trend text) and returns a message at the first refusal,
 * so a refused form changes nothing. Only then does it write the name, id, description and the
 * page's fields. The small parsers and formatters serve both directions, for example FormatLimit's
 * empty text for "no limit" reads back through ParseLimit as noLimit.
 */
#include "kalvero/editor/PropertyPages.h"

#include <cmath>
#include <memory>

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/cnum/CNumber.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {

std::string_view Trim(std::string_view s)
{
    // Every byte at or below a space counts as blank, control characters included. The unsigned
    // cast keeps Windows-1250 letters above 127 from comparing as negative and being trimmed.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// The cut is by bytes, which for single-byte Windows-1250 text is also by characters.
std::string CutTo(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }

// Gives 0 for an object without a parent, so the parent-kind tests below fail for it.
int32_t ParentKind(const TZmienna& obj) { return obj.Parent() ? obj.Parent()->kind : 0; }

std::vector<std::string> DataTypeList(TSlownik* dictionary)
{
    std::vector<std::string> names;
    // A missing dictionary or an empty names text gives no names rather than one empty name.
    if (!dictionary)
        return names;
    std::string text;
    dictionary->DataTypeNames(text);
    if (text.empty())
        return names;
    size_t start = 0;
    for (;;) {
        size_t cr = text.find('\r', start);
        // The names are separated by CR, so "A\rB" gives {"A", "B"}, and a trailing CR gives an
        // empty last name.
        names.push_back(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
        if (cr == std::string::npos)
            break;
        start = cr + 1;
    }
    return names;
}

// The id text as the dialog reads it: kAutoId for "<Auto>", -1 for what is not a number.
int32_t IdFromText(std::string_view text)
{
    if (Trim(text) == kAutoIdText)
        return kAutoId;
    return WholeNumberOr(text, -1);
}

// Whether the formula text parses, tried on a copy so that a refused text changes nothing.
bool FormulaAccepted(const TZmienna& obj, const std::string& text)
{
    std::unique_ptr<TZmienna> probe(obj.Clone());
    probe->SetNextLink(nullptr);
    return probe->SetFormula(text.c_str()) == 0;
}

// A copy of the formula state the variable page applies: the type chosen and whether Edit5
// is a formula.
struct VariableChoice {
    int32_t type = 0;
    bool formula = false;
};

VariableChoice ChooseVariable(const TZmienna& obj, const PropertyForm& f)
{
    const int32_t p = ParentKind(obj);
    VariableChoice c;
    // The list position is zero-based and the kind code is one more, so index 2 chooses kind 3.
    // When the type list is hidden or nothing is selected, the object's current kind stays.
    c.type = f.typeVisible && f.typeIndex >= 0 ? f.typeIndex + 1 : obj.kind;
    // Under an average or values-list parent, or with the expression type chosen, Edit5 holds a
    // formula; otherwise it holds a scaling text.
    c.formula = p == kKindAverage || p == kKindValuesList || c.type == kKindExpression;
    return c;
}

} // namespace

int PageForKind(int32_t k) { return TraitsOfKind(k).page; }

int HelpTopicForKind(int32_t k) { return TraitsOfKind(k).helpTopic; }

// The %+ always writes a sign, so scale 2 and offset -3 give "2*$X-3", and ParseScaling's second
// %f reads the offset straight after "$X".
std::string FormatScaling(double scale, double offset) { return platform::cformat("%0.5g*$X%+0.5g", scale, offset); }

bool ParseScaling(std::string_view text, float& scale, float& offset)
{
    const std::string s(text);
    float a = 0.0f;
    float b = 0.0f;
    // The %1s skips blanks and then catches any further character. "2*$X-3 " still counts 2
    // fields, but "2*$X-3x" counts 3 and is refused. On refusal, scale and offset are left
    // untouched.
    char rest[2] = {};
    if (platform::csscanf(s.c_str(), "%f*$X%f%1s", &a, &b, rest) != 2)
        return false;
    scale = a;
    offset = b;
    return true;
}

int32_t ParsePeriodText(std::string_view text)
{
    const std::string s(text);
    int h = 0;
    int m = 0;
    int sec = 0;
    // Fields that do not match stay 0, so "1:30" gives 5400 seconds and "Nigdy" gives 0. The count
    // of matched fields is not needed.
    platform::csscanf(s.c_str(), "%d:%d:%d", &h, &m, &sec);
    // The total is summed in 64 bits, so a large hour count cannot overflow before the range test
    // sends a negative or too-large total to 0.
    const long long total = 3600LL * h + 60LL * m + sec;
    return total < 0 || total > INT32_MAX ? 0 : static_cast<int32_t>(total);
}

std::string FormatPeriodText(double days)
{
    // The negated test also sends NaN to "Nigdy".
    if (!(days > 0.0))
        return "Nigdy";
    platform::FormatSettings fs = platform::defaultFormatSettings();
    // The separator is forced to ':' whatever the user's settings are, so that ParsePeriodText can
    // read the text back.
    fs.timeSeparator = ':';
    try {
        return platform::FormatDateTime("hh:nn:ss", days, fs);
    } catch (const platform::FormatError&) {
        return std::string();
    }
}

std::string FormatLimit(double value)
{
    // A no-limit value shows as an empty field, and ParseLimit turns the empty field back into
    // noLimit.
    if (IsNoValue(value))
        return std::string();
    try {
        return platform::FormatFloat("0.###", value);
    } catch (const platform::FormatError&) {
        return std::string();
    }
}

double ParseLimit(std::string_view text, double noLimit)
{
    std::string s(Trim(text));
    const char sep = platform::defaultFormatSettings().decimalSeparator;
    // With a decimal separator other than a dot, a text containing a dot is refused instead of
    // being misread. The user's separator is then swapped for a dot, so "1,5" parses as 1.5.
    if (sep != '.') {
        if (s.find('.') != std::string::npos)
            return noLimit;
        for (char& c : s)
            if (c == sep)
                c = '.';
    }
    double v = 0.0;
    // Infinity and NaN are refused like text that is not a number.
    if (s.empty() || !platform::parseWholeDouble(s, v) || !std::isfinite(v))
        return noLimit;
    return v;
}

int32_t WholeNumberOr(std::string_view text, int32_t fallback)
{
    long v = 0;
    // Blank text, text that is not a number, and values outside the int32 range all give the
    // fallback; the range test matters where long is 64 bits.
    if (Trim(text).empty() || !platform::parseWholeLong(text, v) || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return static_cast<int32_t>(v);
}

int32_t BlockSizeFromText(std::string_view text)
{
    const int32_t n = WholeNumberOr(text, 10);
    // "abc" gives 10 from the fallback, while "0" or "200" give 2.
    return n < 1 || n > 127 ? 2 : n;
}

PropertyForm ReadProperties(TZmienna& obj)
{
    PropertyForm f;
    const int32_t k = obj.kind;
    f.page = PageForKind(k);
    f.name = obj.Name();
    f.description = obj.Description();
    // The automatic id shows as "<Auto>", which IdFromText reads back as kAutoId.
    f.idText = obj.id == kAutoId ? kAutoIdText : std::to_string(obj.id);

    // Each case casts to the class its page edits; when the cast fails, that page's fields keep
    // their defaults.
    switch (f.page) {
    case kPageDevice:
        if (auto* d = dynamic_cast<TSlownik*>(&obj)) {
            f.address = std::to_string(d->address);
            f.periodSeconds = std::to_string(d->period);
            f.blockSize = std::to_string(d->blockLimit);
            // A port outside 0-99 shows as -1, meaning no list item is selected.
            f.portIndex = d->port >= 0 && d->port < 100 ? d->port : -1;
            f.disabled = obj.TestFlags(zfDisabled) != 0;
            f.deviceExtrasHidden = !TraitsOfKind(k).device;
            TSlownik* registry = PrototypeRegistry();
            // The type line is filled only when the prototype registry has an object of this kind.
            if (TZmienna* proto = registry ? registry->FindByType(k) : nullptr)
                f.typeLine = std::string("Typ: ") + proto->Name() + " - " + proto->Description();
        }
        break;
    case kPageArchive:
        if (auto* d = dynamic_cast<TSlownik*>(&obj)) {
            f.archivePeriod = FormatPeriodText(d->periodDt);
            f.archiveOff = obj.TestFlags(zfDisabled) != 0;
        }
        break;
    case kPageDdeClient:
        if (auto* d = dynamic_cast<TClientDde*>(&obj)) {
            f.service = d->service;
            f.topic = d->topic;
        }
        break;
    case kPageTcpClient:
        if (auto* d = dynamic_cast<TClientTCP*>(&obj)) {
            f.host = d->host;
            f.tcpPort = std::to_string(d->remotePort);
        }
        break;
    case kPageAlarm:
        if (auto* a = dynamic_cast<TAlarm*>(&obj)) {
            f.condition = a->condition;
            f.message = a->message;
            f.priority = std::to_string(a->priority);
        }
        break;
    case kPageTrigger:
        if (auto* t = dynamic_cast<TZmiennaA*>(&obj)) {
            f.source = t->source;
            f.mode = t->mode;
            f.triggerPeriod = FormatPeriodText(t->period);
        }
        break;
    case kPageDefinition:
        // Here the flag 1 fills the string from the object; ApplyProperties passes 0 to store an
        // edited text back.
        obj.ConfigText(f.definition, 1);
        break;
    case kPageLink:
        if (auto* l = dynamic_cast<TLink*>(&obj)) {
            // A null formula shows as empty text.
            f.linkFormula = l->GetFormula() ? l->GetFormula() : "";
            f.linkDestination = l->Destination();
        }
        break;
    case kPageVariable: {
        const int32_t p = ParentKind(obj);
        f.typeNames = DataTypeList(obj.Parent());
        auto* v = dynamic_cast<TZmiennaNum*>(&obj);
        // Objects that are not TZmiennaNum show the identity scaling "1*$X+0".
        if (p == kKindAverage || k == kKindExpression)
            f.expression = obj.GetFormula() ? obj.GetFormula() : "";
        else
            f.expression = FormatScaling(v ? v->scale : 1.0, v ? v->offset : 0.0);
        if (v)
            f.unit = v->unit;
        // This is the inverse of ChooseVariable's typeIndex + 1.
        f.typeIndex = k - 1;
        // Under this parent the limits are hidden, and the break also skips format, limits and
        // flags; ApplyProperties likewise stops after unit and kind for this parent.
        if (p == kKindWendo) {
            f.limitsVisible = false;
            break;
        }
        if (v) {
            f.format = v->format;
            f.minimum = FormatLimit(v->minimum);
            f.maximum = FormatLimit(v->maximum);
        }
        const bool listOfValues = p == kKindClientDde || p == kKindValuesList || p == kKindClientTcp || p == kKindJurvo;
        if (listOfValues && (k == kKindItem || k == kKindExpression)) {
            f.typeVisible = false;
            // A cleared index makes ChooseVariable keep the object's own kind.
            f.typeIndex = -1;
            if (k == kKindItem) {
                f.elementVisible = true;
                obj.ConfigText(f.element, 1);
            }
        }
        f.polled = obj.TestFlags(zfPolled) != 0;
        f.writable = obj.TestFlags(zfWritable) != 0;
        if (p == kKindValuesList) {
            f.valuesFlagsVisible = true;
            f.strictRefs = obj.TestFlags(zfStrictRefs) != 0;
            f.dateTime = obj.TestFlags(zfDateTime) != 0;
        }
        break;
    }
    default:
        break;
    }
    return f;
}

ApplyOutcome ApplyProperties(TZmienna& obj, const PropertyForm& f)
{
    ApplyOutcome out;
    const int32_t k = obj.kind;
    TSlownik* dictionary = obj.Parent();
    const int32_t p = ParentKind(obj);

    // Every check before the first change.
    const std::string name = CutTo(f.name, kNameSize - 1);
    if (dictionary) {
        TZmienna* same = dictionary->FindByPath(name, 2);
        // Finding the object itself passes, so keeping an unchanged name is allowed.
        if (same && same != &obj) {
            out.messageId = 40019;
            return out;
        }
    }
    const int32_t id = IdFromText(f.idText);
    TZmienna* holder = nullptr;
    // Under Dolka and Emvar parents ids are not checked for clashes; only a negative id is
    // refused. Text that is not a number reads as -1 and is refused with 40020.
    if (dictionary && p != kKindDolka && p != kKindEmvar)
        holder = dictionary->FindById(id);
    if ((holder && holder != &obj) || id < 0) {
        out.messageId = 40020;
        return out;
    }
    int32_t address = 0;
    // The address is checked only for device kinds, which are also the only kinds whose extras are
    // shown and written below.
    if (TraitsOfKind(k).device) {
        long a = 0;
        if (!platform::parseWholeLong(f.address, a) || a < INT32_MIN || a > INT32_MAX) {
            out.messageId = -1;
            out.message = "'" + f.address + "' nie jest poprawną liczbą całkowitą";
            return out;
        }
        address = static_cast<int32_t>(a);
    }
    float scale = 1.0f;
    float offset = 0.0f;
    const VariableChoice choice = ChooseVariable(obj, f);
    // The trimmed text is what gets probed and stored. Scaling is parsed untrimmed because %f
    // skips leading blanks and %1s skips trailing ones.
    const std::string expression(Trim(f.expression));
    if (f.page == kPageVariable) {
        const bool good = choice.formula ? FormulaAccepted(obj, expression) : ParseScaling(f.expression, scale, offset);
        if (!good) {
            out.messageId = 40021;
            return out;
        }
    }
    const std::string linkFormula(Trim(f.linkFormula));
    if (f.page == kPageLink && !FormulaAccepted(obj, linkFormula)) {
        out.messageId = 40021;
        return out;
    }
    // A trend text whose span cannot be a time of day is refused here; loading one gives the
    // default span instead.
    if (f.page == kPageDefinition && k == kKindTrend) {
        const std::string bad = TTrend::CheckText(f.definition);
        if (!bad.empty()) {
            out.messageId = -1;
            out.message = "Błędny argument kodowania czasu: " + platform::cp1250ToUtf8(bad);
            return out;
        }
    }

    // From here on nothing is refused, so a form that passed the checks is written in full.
    obj.SetName(name.c_str());
    obj.id = id;
    obj.SetDescription(CutTo(f.description, kDescriptionSize - 1).c_str());

    switch (f.page) {
    case kPageDevice:
        if (auto* d = dynamic_cast<TSlownik*>(&obj)) {
            // The period is set even when the extras are hidden; a text that is not a number gives
            // 0.
            d->SetPeriod(WholeNumberOr(f.periodSeconds, 0));
            if (!f.deviceExtrasHidden) {
                d->address = static_cast<uint32_t>(address);
                d->blockLimit = BlockSizeFromText(f.blockSize);
                // A port index of -1, meaning no item selected, keeps the device's current port.
                if (f.portIndex >= 0 && f.portIndex < 100)
                    d->port = f.portIndex;
            }
            obj.SetFlags(zfDisabled, f.disabled);
        }
        break;
    case kPageArchive:
        if (auto* d = dynamic_cast<TSlownik*>(&obj)) {
            d->SetPeriod(ParsePeriodText(f.archivePeriod));
            obj.SetFlags(zfDisabled, f.archiveOff);
        }
        break;
    case kPageDdeClient:
        if (auto* d = dynamic_cast<TClientDde*>(&obj)) {
            d->service = f.service;
            d->topic = f.topic;
            d->RebuildConfigText();
        }
        break;
    case kPageTcpClient:
        if (auto* d = dynamic_cast<TClientTCP*>(&obj)) {
            d->host = f.host;
            d->remotePort = WholeNumberOr(f.tcpPort, kDefaultLinkTcpPort);
            d->RebuildConfigText();
        }
        break;
    case kPageAlarm:
        if (auto* a = dynamic_cast<TAlarm*>(&obj)) {
            a->condition = std::string(Trim(f.condition));
            a->message = f.message;
            a->priority = static_cast<int16_t>(WholeNumberOr(f.priority, 0));
        }
        break;
    case kPageTrigger:
        if (auto* t = dynamic_cast<TZmiennaA*>(&obj)) {
            t->mode = std::string(Trim(f.mode));
            t->source = f.source;
            // The unit is copied from the source only when the path finds a numeric variable on
            // the variable page; any other source clears it.
            TZmienna* src = obj.FindByPath(t->source, 1);
            auto* num = src && PageForKind(src->kind) == kPageVariable ? dynamic_cast<TZmiennaNum*>(src) : nullptr;
            t->unit = num ? num->unit : std::string();
            // The seconds are scaled by kOneSecond into the unit of the period field, which
            // ReadProperties shows through FormatPeriodText as days.
            t->period = ParsePeriodText(f.triggerPeriod) * kOneSecond;
        }
        break;
    case kPageDefinition: {
        std::string text = f.definition;
        obj.ConfigText(text, 0);
        // Only table and bar definitions ask for a reload; the other definition kinds give 0.
        out.reload = k == kKindTabela ? kReloadTableDefinition : k == kKindBars ? kReloadBarDefinition : 0;
        break;
    }
    case kPageLink: {
        obj.SetFormula(linkFormula.c_str());
        std::string dest = f.linkDestination;
        obj.ConfigText(dest, 0);
        break;
    }
    case kPageVariable: {
        auto* v = dynamic_cast<TZmiennaNum*>(&obj);
        // For an object that is not TZmiennaNum, only the name, id and description were changed.
        if (!v)
            break;
        // In formula mode the scaling goes back to identity, so a previous scale of 2 and offset
        // of 3 become 1 and 0.
        if (choice.formula) {
            obj.SetFormula(expression.c_str());
            scale = 1.0f;
            offset = 0.0f;
        }
        v->scale = scale;
        v->offset = offset;
        v->unit = f.unit;
        if (p == kKindWendo) {
            // Under this parent the kind comes from ChooseVariable, and format, flags and limits
            // are left as they are.
            obj.kind = choice.type;
            break;
        }
        v->format = f.format;
        // Under DDE and TCP client parents the element text is stored and the kind is kept.
        // Values-list and Jurvo parents also keep the kind. Under other parents the selected type
        // sets the kind.
        if (p == kKindClientDde || p == kKindClientTcp) {
            std::string element = f.element;
            obj.ConfigText(element, 0);
        } else if (p != kKindValuesList && p != kKindJurvo && f.typeIndex >= 0) {
            obj.kind = f.typeIndex + 1;
        }
        obj.SetFlags(zfPolled, f.polled);
        obj.SetFlags(zfWritable, f.writable);
        if (p == kKindValuesList) {
            obj.SetFlags(zfStrictRefs, f.strictRefs);
            obj.SetFlags(zfDateTime, f.dateTime);
        }
        // Empty or unreadable text means no limit: -NoValue for the minimum and NoValue for the
        // maximum, stored as float.
        v->minimum = static_cast<float>(ParseLimit(f.minimum, -NoValue));
        v->maximum = static_cast<float>(ParseLimit(f.maximum, NoValue));
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace kalvero
