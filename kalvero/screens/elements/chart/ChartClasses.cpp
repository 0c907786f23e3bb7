/*
 * Builds the element-class tables for the trend chart and for its line and point series.
 * ChartClass wires creation, the rows dialog page, run-time binding and refresh, and lists the
 * chart's property rows in stored order, built from the row makers of PropertyRows. SeriesClass is
 * shared by both series types and gives each one rows for its parent chart, title, colour,
 * vertical axis and value names. After the dialog page writes changed rows, it calls the chart's
 * Bind, and the rebound hook does the same.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/ElementRun.h"

#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/RowsPage.h"
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

using namespace rows;

namespace {

TColor FromQColor(const QColor& c)
{
    // Red goes in the low byte and alpha is dropped: red 255, green 128 and blue 0 give 255 |
    // 32768 = 33023.
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

template <class W> ElementClass SeriesClass(const char* name)
{
    ElementClass c;
    c.name = name;
    c.create = [](QWidget* parent) -> QWidget* { return new W(parent); };
    auto& p = c.properties;
    p.push_back(Prop<W>(
        "ParentChart",
        [](const W& w) -> std::optional<StreamValue> {
            // Omitted when the series has no parent or the parent has no object name.
            if (!w.parentWidget() || w.parentWidget()->objectName().isEmpty())
                return std::nullopt;
            return StreamValue::Ident(w.parentWidget()->objectName().toStdString());
        },
        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    p.push_back(Typed<W, QString>(
        "Title", [](const W& w) { return TextOrEmpty(w.data.title); },
        ToText, [](W& w, QString v) { w.data.title = v; }));
    p.push_back(Typed<W, TColor>("SeriesColor",
                                 [](const W& w) { return ColorOr(FromQColor(w.data.color), std::nullopt); },
                                 ToColor, [](W& w, TColor v) { w.data.color = ToQColor(v); }));
    p.push_back(Prop<W>(
        "VertAxis",
        [](const W& w) -> std::optional<StreamValue> {
            if (w.RightAxis)
                return StreamValue::Ident("aRightAxis");
            // Left is the default axis, so it is omitted unless every value is being stored.
            if (StoringEveryValue())
                return StreamValue::Ident("aLeftAxis");
            return std::nullopt;
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaIdent)
                return false;
            // Any identifier other than aRightAxis puts the series on the left axis.
            w.RightAxis = v.bytes == "aRightAxis";
            return true;
        }));
    p.back().choices = {"aLeftAxis", "aRightAxis"};
    // Always stored as true; a read value only has to convert to a bool and is then dropped.
    p.push_back(Typed<W, bool>("XValues.DateTime", [](const W&) { return StreamValue::Bool(true); }, ToBool,
                               [](W&, bool) {}));
    p.push_back(Typed<W, QString>("YValues.Name", [](const W& w) { return TextAlways(w.YValuesName); }, ToText,
                                  [](W& w, QString v) { w.YValuesName = v; }));
    return c;
}

} // namespace

ElementClass ChartClass()
{
    using W = TPChart;
    ElementClass c;
    c.name = "TPChart";
    c.addItem = {"rend1", "Trend", nullptr, 70};
    c.bindings = {{"param"}};
    // The qobject_cast makes this a no-op for any widget that is not a TPChart.
    c.rebound = [](QWidget& w) {
        if (auto* chart = qobject_cast<TPChart*>(&w))
            chart->Bind();
    };
    c.dialogMode = 8;
    c.dialogPage = PageMaker<TChartRowsPage>();
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* { return new TPChart(parent); };
    c.bind = [](QWidget& w, TElementRun& run) {
        // In edit mode the chart is not rebound, so its binding takes effect only when the screen
        // runs.
        if (!run.EditMode())
            static_cast<TPChart&>(w).Rebind();
    };
    c.refresh = [](QWidget& w, TElementRun&) { static_cast<TPChart&>(w).RefreshValues(); };
    auto& p = c.properties;
    p.push_back(TagProp<W>());
    AddBounds<W>(p);
    p.push_back(Prop<W>(
        "Title.Text.Strings",
        [](const W& w) -> std::optional<StreamValue> {
            // Omitted when empty. Written as a single-string list that keeps any '\n' inside,
            // while reading joins every text item of the list with '\n' and skips items that are
            // not text.
            if (w.Chart().title.isEmpty())
                return std::nullopt;
            return StreamValue::List({StreamValue::Str(w.Chart().title.toStdString())});
        },
        [](W& w, const StreamValue& v) {
            if (v.type != screens::vaList)
                return false;
            QStringList lines;
            for (const StreamValue& item : v.list)
                if (const auto t = ToText(item))
                    lines << *t;
            w.Chart().title = lines.join(QLatin1Char('\n'));
            return true;
        }));
    // Both axes get the same three rows, named with the prefix "LeftAxis." or "RightAxis.".
    const std::pair<const char*, bool> axes[] = {{"LeftAxis", false}, {"RightAxis", true}};
    for (const auto& [axisName, right] : axes) {
        // The selector takes a non-const chart, so the getters below cast away const to reach an
        // axis.
        auto axis = [right = right](W& w) -> platform::chart::Axis& { return right ? w.Chart().right : w.Chart().left; };
        const std::string base = axisName;
        // Automatic is omitted at true; Maximum and Minimum are omitted at 0.
        p.push_back(Typed<W, bool>(base + ".Automatic",
                                   [axis](const W& w) { return BoolOr(axis(const_cast<W&>(w)).automatic, true); },
                                   ToBool, [axis](W& w, bool v) { axis(w).automatic = v; }));
        p.push_back(Typed<W, double>(base + ".Maximum",
                                     [axis](const W& w) { return FloatOr0(axis(const_cast<W&>(w)).max); }, ToFloat,
                                     [axis](W& w, double v) { axis(w).max = v; }));
        p.push_back(Typed<W, double>(base + ".Minimum",
                                     [axis](const W& w) { return FloatOr0(axis(const_cast<W&>(w)).min); }, ToFloat,
                                     [axis](W& w, double v) { axis(w).min = v; }));
    }
    p.push_back(Typed<W, bool>("View3D", [](const W& w) { return BoolOr(w.View3D, false); }, ToBool,
                               [](W& w, bool v) { w.View3D = v; w.update(); }));
    p.push_back(HintProp<W>());
    p.push_back(VisibleProp<W>());
    // Always stored; setting it only replaces the text and does not rebind the chart.
    p.push_back(Typed<W, QString>("param", [](const W& w) { return TextAlways(w.param); }, ToText,
                                  [](W& w, QString v) { w.param = v; }));
    p.push_back(Typed<W, double>("Period", [](const W& w) { return FloatOr0(w.Period()); }, ToFloat,
                                 [](W& w, double v) { w.SetPeriod(v); }));
    return c;
}

// The line and point series share every row and differ only in the class they create and the name
// they store.
ElementClass LineSeriesClass() { return SeriesClass<TLineSeries>("TLineSeries"); }

ElementClass PointSeriesClass() { return SeriesClass<TPointSeries>("TPointSeries"); }

} // namespace kalvero
