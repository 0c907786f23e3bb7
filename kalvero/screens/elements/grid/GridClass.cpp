/*
 * Builds the element class for TPStringGrid: its name, add-list entry, rows dialog page and
 * constructor, plus one property row per stored property. Each row reads the property with a
 * default, parses it, and writes it back to the grid. The bind callback applies param to the grid,
 * and the refresh callback copies the current variable texts into the bound cells.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/elements/grid/PGrid.h"
#include "kalvero/screens/elements/RowsPage.h"
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

using namespace rows;

ElementClass StringGridClass()
{
    using W = TPStringGrid;
    ElementClass c;
    c.name = "TPStringGrid";
    c.addItem = {"StringGrid1", "Tabela", nullptr, 80};
    c.bindings = {{"param"}};
    c.dialogMode = 7;
    c.dialogPage = PageMaker<TGridRowsPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPStringGrid(parent); };
    // The grid binds its rows in edit mode too.
    c.bind = [](QWidget& w, TElementRun&) { static_cast<TPStringGrid&>(w).Bind(); };
    c.refresh = [](QWidget& w, TElementRun&) { static_cast<TPStringGrid&>(w).RefreshValues(); };
    auto& p = c.properties;
    p.push_back(TagProp<W>());
    AddBounds<W>(p);
    // ColCount goes through SetColCount, which caps it at kMaxGridCols and rebuilds the cells,
    // leaving them empty until the next bind.
    p.push_back(Typed<W, int>("ColCount", [](const W& w) { return IntOr(w.ColCount(), 5); }, ToInt,
                              [](W& w, int v) { w.SetColCount(v); }));
    p.push_back(Typed<W, int>("DefaultColWidth", [](const W& w) { return IntOr(w.DefaultColWidth, 64); }, ToInt,
                              [](W& w, int v) { w.DefaultColWidth = v; }));
    // The row height and the fixed columns have no setter, so their writers call update() to
    // repaint. DefaultColWidth does not repaint, because it only affects columns added by a later
    // resize.
    p.push_back(Typed<W, int>("DefaultRowHeight", [](const W& w) { return IntOr(w.DefaultRowHeight, 24); },
                              ToInt, [](W& w, int v) { w.DefaultRowHeight = v; w.update(); }));
    p.push_back(Typed<W, int>("FixedCols", [](const W& w) { return IntOr(w.FixedCols, 1); }, ToInt,
                              [](W& w, int v) { w.FixedCols = v; w.update(); }));
    p.push_back(Typed<W, int>("RowCount", [](const W& w) { return IntOr(w.RowCount(), 5); }, ToInt,
                              [](W& w, int v) { w.SetRowCount(v); }));
    AddFont<W>(p);
    p.push_back(HintProp<W>());
    p.push_back(VisibleProp<W>());
    // Writing param goes through SetParam, which stores a changed text and binds it at once.
    p.push_back(Typed<W, QString>("param", [](const W& w) { return TextAlways(w.param()); }, ToText,
                                  [](W& w, QString v) { w.SetParam(v); }));
    return c;
}

} // namespace kalvero
