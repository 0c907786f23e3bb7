/*
 * Builds the element classes for TPImage, TPImgButton and TPImgBox: their names, dialog pages,
 * constructors, and the property rows that read, default and write what the screens file stores.
 * Pictures are stored as binary data and give no value when empty. The two strip elements share
 * rows for their paths and frames. In run mode their bind resolves the input and output paths into
 * variables, which the refresh callback then reads to pick the frame.
 */
#include "kalvero/screens/elements/ElementRooms.h"

#include "kalvero/screens/ElementRun.h"

#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/image/PicturePage.h"
#include "kalvero/screens/elements/image/StripPage.h"
#include "kalvero/screens/elements/PropertyRows.h"

namespace kalvero {

using namespace rows;

namespace {

std::optional<StreamValue> PictureOr(const TPicture& picture)
{
    // An empty picture yields no value rather than empty binary data.
    if (picture.Empty())
        return std::nullopt;
    return StreamValue::Binary(EncodePictureData(picture));
}

std::optional<TPicture> ToPicture(const StreamValue& v)
{
    // Any value that is not binary data reads as no picture.
    if (v.type != screens::vaBinary)
        return std::nullopt;
    return DecodePictureData(v.bytes);
}

// The member pointer lets one helper serve plik, in and out on any element that has them.
template <class W> PropertyDesc TextProp(std::string name, QString W::*member)
{
    return Typed<W, QString>(
        std::move(name), [member](const W& w) { return TextOrEmpty(w.*member); }, ToText,
        [member](W& w, QString v) { w.*member = v; });
}

template <class W> void AddStripPaths(std::vector<PropertyDesc>& p)
{
    p.push_back(TextProp<W>("plik", &W::plik));
    p.push_back(TextProp<W>("in", &W::in));
    p.push_back(TextProp<W>("out", &W::out));
}

// The frames of a picture strip: how many, all in one picture, and whether they run backwards.
template <class W> void AddStripFrames(std::vector<PropertyDesc>& p)
{
    p.push_back(Typed<W, int>("invert", [](const W& w) { return IntOr(w.invert, 0); }, ToInt,
                              [](W& w, int v) { w.invert = v; }));
    // count goes through SetCount. On the box this also resets the frame to 0 and repaints; on the
    // button it only stores the count.
    p.push_back(Typed<W, int>("count", [](const W& w) { return IntOr(w.count(), 3); }, ToInt,
                              [](W& w, int v) { w.SetCount(v); }));
    p.push_back(Typed<W, TPicture>("BmpAll.Data", [](const W& w) { return PictureOr(w.BmpAll()); }, ToPicture,
                                   [](W& w, TPicture v) { w.SetBmpAll(v); }));
}

// Resolves the strip's variables in run mode; false in edit mode (nothing bound).
bool BindStrip(TStripElement& strip, TElementRun& run)
{
    if (run.EditMode())
        return false;
    // Both variables are replaced on every run-mode bind.
    strip.InVariable = run.Resolve(strip.in);
    strip.OutVariable = run.Resolve(strip.out);
    return true;
}

} // namespace

ElementClass ImageClass()
{
    using W = TPImage;
    ElementClass c;
    c.name = "TPImage";
    c.addItem = {"Grafik1", "&Grafikę", nullptr, 20};
    c.dialogMode = 1;
    c.dialogPage = PageMaker<TPicturePage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImage(parent); };
    auto& p = c.properties;
    AddControlRows<W>(p);
    p.push_back(Typed<W, TPicture>("Picture.Data", [](const W& w) { return PictureOr(w.Picture()); }, ToPicture,
                                   [](W& w, TPicture v) { w.SetPicture(std::move(v)); }));
    p.push_back(FlagProp<W>("Stretch", &W::Stretch));
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    p.push_back(TextProp<W>("plik", &W::plik));
    return c;
}

ElementClass ImgButtonClass()
{
    using W = TPImgButton;
    ElementClass c;
    c.name = "TPImgButton";
    c.dialogMode = 6;
    c.dialogPage = PageMaker<TImgButtonPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImgButton(parent); };
    // Only the variables are bound here; the button keeps the hand cursor set in its constructor.
    c.bind = [](QWidget& w, TElementRun& run) { BindStrip(static_cast<TStripElement&>(w), run); };
    c.refresh = [](QWidget& w, TElementRun&) { static_cast<TPImgButton&>(w).RefreshValue(); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    // The frame shown, in the image's place: listed and set, never stored (the strip makes it).
    PropertyDesc shown = Typed<W, TPicture>(
        "Picture.Data",
        [](const W& w) -> std::optional<StreamValue> {
            if (w.Shown().isNull())
                return std::nullopt;
            return PictureOr(PictureFromImage(w.Shown()));
        },
        ToPicture, [](W& w, TPicture v) { w.SetShown(v.image); });
    shown.derived = true;
    p.push_back(std::move(shown));
    p.push_back(FlagProp<W>("Stretch", &W::Stretch));
    p.push_back(FlagProp<W>("Transparent", &W::Transparent));
    p.push_back(VisibleProp<W>());
    AddStripPaths<W>(p);
    AddStripFrames<W>(p);
    return c;
}

ElementClass ImgBoxClass()
{
    using W = TPImgBox;
    ElementClass c;
    c.name = "TPImgBox";
    c.addItem = {"Przycisk1", "Pr&zycisk Img", "Element sterujący", 50};
    // A newly added box loads with an empty path. This gives the built-in strip and, through the
    // refresh, its last frame (frame 2 for the default count of 3).
    c.added = [](QWidget& w) { static_cast<TPImgBox&>(w).LoadPicture(QString()); };
    c.bindings = {{"in"}, {"out"}};
    c.dialogMode = 9;
    c.dialogPage = PageMaker<TImgBoxPage>();
    c.create = [](QWidget* parent) -> QWidget* { return new TPImgBox(parent); };
    c.bind = [](QWidget& w, TElementRun& run) {
        auto& box = static_cast<TPImgBox&>(w);
        // In run mode the hand cursor appears only when an output variable was resolved, since a
        // click does nothing without one.
        if (BindStrip(box, run))
            box.setCursor(box.OutVariable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    c.refresh = [](QWidget& w, TElementRun&) { static_cast<TPImgBox&>(w).RefreshValue(); };
    auto& p = c.properties;
    AddControlRows<W>(p, kHandCursor);
    p.push_back(VisibleProp<W>());
    AddStripPaths<W>(p);
    // The box stores its transparency under a lower-case name, through a setter that repaints only
    // on a change.
    p.push_back(Typed<W, bool>("transparent", [](const W& w) { return BoolOr(w.transparent(), false); }, ToBool,
                               [](W& w, bool v) { w.SetTransparent(v); }));
    AddStripFrames<W>(p);
    // OnClick is never written out. On reading, any identifier value is accepted and its name
    // ignored, so the constructor's click handler stays in place.
    p.push_back(Prop<W>("OnClick", [](const W&) { return std::nullopt; },
                        [](W&, const StreamValue& v) { return v.type == screens::vaIdent; }));
    p.push_back(Typed<W, int>("rotation", [](const W& w) { return IntOr(w.rotation(), 0); }, ToInt,
                              [](W& w, int v) { w.SetRotation(v); }));
    return c;
}

} // namespace kalvero
