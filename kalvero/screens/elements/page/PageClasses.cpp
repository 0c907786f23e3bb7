/*
 * Describes the container classes of a screen: the tab page, the page control, the panel, and the
 * screen window class, which only supplies its dialog page. A page created under a page control
 * becomes that control's last tab; any other parent simply owns it. The page control's bounds go
 * through StoredBounds rather than the live geometry, and its active page is applied by the loaded
 * hook, which looks it up among the control's pages.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/screens/elements/TitlePage.h"
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

using namespace rows;

ElementClass TabSheetClass()
{
    using W = TPTabSheet;
    ElementClass c;
    c.name = "TPTabSheet";
    c.dialogMode = 3;
    c.dialogPage = PageMaker<TTabSheetPage>();
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* {
        auto* page = new TPTabSheet;
        // Under a page control the page needs AddPage so that it gets a tab with its caption and
        // image; setParent alone would give it no tab.
        if (auto* pc = qobject_cast<TPageControl*>(parent))
            pc->AddPage(page);
        else
            page->setParent(parent);
        return page;
    };
    auto& p = c.properties;
    p.push_back(Typed<W, QString>("Caption", [](const W& w) { return TextAlways(w.Caption()); }, ToText,
                                  [](W& w, QString v) { w.SetCaption(v); }));
    p.push_back(Typed<W, int>("ImageIndex", [](const W& w) { return IntOr(w.ImageIndex(), 0); }, ToInt,
                              [](W& w, int v) { w.SetImageIndex(v); }));
    // The page's own handlers: stored with the page's stream, set again by the page itself.
    for (const char* name : {"OnShow", "OnHide"}) {
        // Each handler row writes the identifier of the page's own method, tabShow or tabHide; on
        // reading it accepts any identifier and sets nothing.
        PropertyDesc d = Prop<W>(
            name,
            [name](const W&) -> std::optional<StreamValue> {
                return StreamValue::Ident(std::string_view(name) == "OnShow" ? "tabShow" : "tabHide");
            },
            [](W&, const StreamValue& v) { return v.type == screens::vaIdent; });
        d.rootOnly = true;
        p.push_back(std::move(d));
    }
    // Bounds that files of other origins may carry; the page control places its pages.
    AddIgnored<W>(p, {"Left", "Top", "Width", "Height", "PageIndex", "TabVisible"});
    return c;
}

ElementClass PageControlClass()
{
    using W = TPageControl;
    ElementClass c;
    c.name = "TPageControl";
    c.container = true;
    auto& p = c.properties;
    // As stored: the window's layout gives the page control its size.
    auto bound = [&p](const char* name, int (QRect::*get)() const, void (QRect::*set)(int)) {
        p.push_back(Typed<W, int>(
            name, [get](const W& w) { return StreamValue::Int((w.StoredBounds().*get)()); }, ToInt,
            [set](W& w, int v) {
                QRect r = w.StoredBounds();
                (r.*set)(v);
                w.SetStoredBounds(r);
            }));
    };
    bound("Left", &QRect::x, &QRect::moveLeft);
    bound("Top", &QRect::y, &QRect::moveTop);
    bound("Width", &QRect::width, &QRect::setWidth);
    bound("Height", &QRect::height, &QRect::setHeight);
    // Writes the current page's object name, or nothing when there is no page or it has no name;
    // reading only checks the type, and the value waits in the deferred map.
    p.push_back(Prop<W>(
        "ActivePage",
        [](const W& w) -> std::optional<StreamValue> {
            const TPTabSheet* page = w.ActivePage();
            if (!page || page->objectName().isEmpty())
                return std::nullopt;
            return StreamValue::Ident(page->objectName().toStdString());
        },
        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    // Deferred so that the loaded hook can look the name up among the pages.
    p.back().deferred = true;
    // Always written as alClient; any known align name is accepted on reading and then dropped.
    p.push_back(Typed<W, int>("Align", [](const W&) { return StreamValue::Ident("alClient"); },
                              [](const StreamValue& v) { return ToEnum(v, kAlignNames); }, [](W&, int) {}));
    p.back().choices = StoredNames(kAlignNames);
    p.push_back(HintProp<W>());
    p.push_back(Typed<W, bool>("OwnerDraw", [](const W& w) { return BoolOr(w.OwnerDraw(), false); }, ToBool,
                               [](W& w, bool v) { w.SetOwnerDraw(v); }));
    AddIgnored<W>(p, {"Images", "TabOrder", "TabIndex", "ParentShowHint", "ShowHint", "MultiLine"});
    c.loaded = [](QWidget& widget, const std::map<std::string, StreamValue>& deferred) {
        auto& w = static_cast<W&>(widget);
        const auto it = deferred.find("ActivePage");
        if (it == deferred.end())
            return;
        // The stored identifier is compared with each page's object name: with duplicates the last
        // match becomes current, and with no match the current page stays.
        for (int i = 0; i < w.PageCount(); ++i)
            if (w.Page(i)->objectName().toStdString() == it->second.bytes)
                w.setCurrentIndex(i);
    };
    return c;
}

ElementClass PanelClass()
{
    using W = TPanel;
    ElementClass c;
    c.name = "TPanel";
    c.container = true;
    c.create = [](QWidget* parent) -> QWidget* { return new TPanel(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p);
    p.push_back(CaptionProp<W>());
    // Compared against the default clBtnFace when written; setting it repaints the panel.
    p.push_back(Typed<W, TColor>("Color", [](const W& w) { return ColorOr(w.Color, clBtnFace); }, ToColor,
                                 [](W& w, TColor v) { w.Color = v; w.update(); }));
    p.push_back(VisibleProp<W>());
    // TabOrder is never written, and any value read is dropped.
    p.push_back(Typed<W, int>("TabOrder", [](const W&) { return std::nullopt; }, ToInt, [](W&, int) {}));
    return c;
}

// Screen windows are not stored as elements; the class gives the dialog its page.
ElementClass WindowClass()
{
    // No factory and no property rows: this class only supplies the dialog page for screen
    // windows.
    ElementClass c;
    c.name = "TOkno";
    c.dialogMode = 10;
    c.dialogPage = PageMaker<TWindowPage>();
    return c;
}

} // namespace kalvero
