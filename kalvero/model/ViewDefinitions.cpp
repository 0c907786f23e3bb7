/*
 * Defines the table, bar-graph and trend objects, each a TZmienna with its own kind code and a
 * default description from the string table. Only the trend interprets its configuration text:
 * CheckText refuses a bad zX before it is applied, and ConfigText fills the axis bounds, span,
 * step and every curve from it.
 */
#include "kalvero/model/ViewDefinitions.h"

#include <cstdio>

#include "kalvero/model/NameValues.h"
#include "kalvero/strings/Strings.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

// Returns a copy, so the c_str of this temporary stays valid through the delegated constructor
// call below.
std::string DefaultDescription(int id) { return std::string(LoadStr(id)); }

// Builds keys such as "k3" or "k3p" from pattern and n; snprintf keeps at most 15 characters.
std::string Key(const char* pattern, int n)
{
    char key[16];
    std::snprintf(key, sizeof key, pattern, n);
    return key;
}

} // namespace

TTabela::TTabela() : TTabela("Tab", DefaultDescription(50066).c_str()) {}
TTabela::TTabela(const char* name, const char* description) : TZmienna(name, description, kKindTabela) {}
TTabela::~TTabela() = default;
TZmienna* TTabela::Clone() const { return new TTabela(*this); }

TBars::TBars() : TBars("Bars", DefaultDescription(50068).c_str()) {}
TBars::TBars(const char* name, const char* description) : TZmienna(name, description, kKindBars) {}
TBars::~TBars() = default;
TZmienna* TBars::Clone() const { return new TBars(*this); }

std::optional<double> ParseTrendSpan(std::string_view text)
{
    const std::string s(text);
    int hours = 0;
    int minutes = 0;
    // A bare hour such as "2" reads one number and leaves minutes at 0; a text with no leading
    // number gives no span.
    if (platform::csscanf(s.c_str(), "%d:%d", &hours, &minutes) < 1)
        return std::nullopt;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    // Example: "1:30" gives 90 / 1440 = 0.0625 days.
    return (hours * 60 + minutes) / 1440.0;
}

TTrend::TTrend() : TTrend("Trend", DefaultDescription(50067).c_str()) {}
TTrend::TTrend(const char* name, const char* description) : TZmienna(name, description, kKindTrend) {}
TTrend::~TTrend() = default;
TZmienna* TTrend::Clone() const { return new TTrend(*this); }

std::string TTrend::CheckText(std::string_view text)
{
    const std::string zX = NameValue(text, "zX");
    if (!zX.empty() && !ParseTrendSpan(zX))
        return "zX=" + zX;
    return {};
}

int TTrend::ConfigText(std::string& text, int get)
{
    if (get)
        return TZmienna::ConfigText(text, get);
    if (text == configText_)
        return 0;
    configText_ = text;

    const std::string zY = NameValue(text, "zY");
    if (zY.empty()) {
        // An empty zY makes both bounds automatic again.
        yMin = kAutoAxis;
        yMax = kAutoAxis;
    } else {
        // A number that is missing leaves its bound as it was.
        platform::csscanf(zY.c_str(), "%f,%f", &yMin, &yMax);
    }

    const std::string zX = NameValue(text, "zX");
    span = kDefaultSpan;
    if (!zX.empty())
        if (const auto s = ParseTrendSpan(zX))
            span = *s;
    // With the default span of 30 minutes, step is 0.15 minutes, that is 9 seconds.
    step = span * 0.005;

    // Declared outside the loop so each curve starts from the previous curve's numbers; curve 0
    // starts from 0,0.
    int32_t p1 = 0;
    int32_t p2 = 0;
    for (int n = 0; n < kCurveCount; ++n) {
        TKrzywa& c = curves[static_cast<size_t>(n)];
        c.step = step;
        c.path = NameValue(text, Key("k%d", n));
        c.on = c.path.empty() ? 0 : 1;
        // Absent numbers repeat those of the curve before.
        const std::string p = NameValue(text, Key("k%dp", n));
        if (!p.empty())
            platform::csscanf(p.c_str(), "%i,%i", &p1, &p2);
        c.p1 = p1;
        c.p2 = p2;
        // A new text drops every curve's binding and sampling schedule.
        c.variable = nullptr;
        c.ownerId = 0;
        c.nextSample = 0.0;
    }
    return 0;
}

} // namespace kalvero
