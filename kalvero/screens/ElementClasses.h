#pragma once
// One table per screen class: how a widget of that class is made and which properties the
// screen file stores of it, in the order they are written. The reader, the writer (and the
// tools that edit elements by property name) all go through these tables; a class added later
// registers its own table.
//
// What the writer stores, in this order, each property only when it differs from its declared
// default (Left, Top, Width, Height, texts and fonts always):
//   TPGauge      Tag Left Top Width Height Hint Align Color Enabled Kind ShowText Font.Charset
//                Font.Color Font.Height Font.Name Font.Orientation Font.Pitch Font.Style
//                (Orientation and Pitch only when not 0 and fpDefault) BorderStyle ForeColor
//                BackColor ForeIndex BackIndex MinValue MaxValue Progress Text Transparent
//                Gradient ShowHint Visible Alignment ChangeColor HiHiColor HiLoColor LoHiColor
//                LoLoColor NormalColor HiHiLimit HiLoLimit LoHiLimit LoLoLimit
//   TPLabel      Tag Left Top Width Height Hint Alignment AutoSize Caption Color Font.* Layout
//                ParentColor ParentFont ShowHint Transparent Visible WordWrap ChangeColor, the
//                five colours and the four limits as the gauge
//   TPCLabel     the label's properties up to WordWrap, then Mode BitField BitNumber BitsCount
//                Lines.Strings
//   TPTabSheet   Caption ImageIndex, and OnShow/OnHide in the page's own stream (also read and
//                ignored: Left Top Width Height PageIndex TabVisible)
//   TPageControl Left Top Width Height ActivePage Align Hint OwnerDraw (also read and ignored:
//                Images TabOrder TabIndex ParentShowHint ShowHint MultiLine)
//   TPanel       Tag Left Top Width Height Hint Caption Color Visible, then its children (also
//                read: TabOrder)
// Floating-point properties are stored as 10-byte extended numbers and omitted when 0; colours
// with a name as identifiers ("clRed"), others as integers. Pictures, tables, charts and their
// series, speed buttons and sliders store their own properties (an element's Tag first) and keep
// the class library's others as read (see KeptProperties.h); the remaining classes a file may name (plain track
// bars, progress bars, buttons) are kept whole as read and written back unchanged.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/screens/ScreenStream.h"

class QObject;
class QWidget;

namespace kalvero {

class TDialogObiekt;
class TDialogPage;
class TElementRun;

struct PropertyDesc {
    std::string name;
    // The value to store, or nothing when it equals the declared default (not stored).
    std::function<std::optional<screens::StreamValue>(const QObject&)> get;
    // Applies a stored value through the property's writer; false when the value's type does
    // not fit the property.
    std::function<bool(QObject&, const screens::StreamValue&)> set;
    // Stored only when the component is the root of its stream (handlers that are methods of
    // the root's own class).
    bool rootOnly = false;
    // Read, then handed to `loaded` instead of `set` (properties that must be applied together).
    bool deferred = false;
    // Listed and set by name (the inspector) but never written: another property stores its
    // value (a font's Size is its Height).
    bool derived = false;
    // The value names of an enumeration, lowest first.
    std::vector<std::string> choices;
};

// While one exists, the getters give every value, defaults included (the inspector shows them).
class StoreEveryValue {
public:
    StoreEveryValue();
    ~StoreEveryValue();
    StoreEveryValue(const StoreEveryValue&) = delete;
    StoreEveryValue& operator=(const StoreEveryValue&) = delete;
};

struct ElementClass {
    std::string name;
    // Makes a new widget of the class on parent; null for a class that files may hold and this
    // program does not show yet (its components are kept as read).
    std::function<QWidget*(QWidget* parent)> create;
    std::vector<PropertyDesc> properties;
    // After the properties and children of a read component: the deferred values by name.
    std::function<void(QWidget&, const std::map<std::string, screens::StreamValue>&)> loaded;
    // True for containers whose children are stored with them (pages, panels).
    bool container = false;
    // The element dialog: the mode it reports for the class and the page that edits it (none:
    // the empty page). See ElementPage.h.
    int dialogMode = 0;
    std::function<std::unique_ptr<TDialogPage>(TDialogObiekt&, QWidget& element)> dialogPage;
    // The item of the designer's "Dodaj" menu that adds an element of the class (none without
    // a name); the menu lists the items by place, lowest first.
    struct AddItem {
        const char* name = nullptr;
        const char* caption = nullptr;
        const char* statusTip = nullptr;
        int place = 0;
    } addItem;
    // What an element added from that menu is given once shown, beyond what `create` makes.
    std::function<void(QWidget&)> added;
    // The stored text properties holding variable paths, which "Zamień" rewrites; a rewritten
    // value is also set to `shown` when there is one.
    struct Binding {
        const char* property;
        const char* shown = nullptr;
    };
    std::vector<Binding> bindings;
    // After "Zamień" changed a binding (a class that binds from its text again).
    std::function<void(QWidget&)> rebound;
    // Run mode (see ElementRun.h): binding an element placed on a page when the window shows
    // its pages, in either mode, and showing its variables' values on each tick of the window's
    // timer (run mode only). None: the class binds nothing.
    std::function<void(QWidget&, TElementRun&)> bind;
    std::function<void(QWidget&, TElementRun&)> refresh;

    const PropertyDesc* Find(std::string_view property) const;
};

// The class of that name, or null when no class of that name is registered.
const ElementClass* FindElementClass(std::string_view name);
// The class table of a widget, by its class name.
const ElementClass* ElementClassOf(const QObject& widget);
// Adds or replaces a class table.
void RegisterElementClass(ElementClass cls);
// Every registered class, in the order they were registered.
std::vector<const ElementClass*> ElementClassList();

// Reads a stored component onto parent: creates it (or keeps it as read, for a class shown
// nowhere yet), applies its properties and creates its children. An unknown property is
// skipped with a warning; a class that is not registered at all throws ScreenStreamError.
QWidget* CreateComponent(const screens::StreamComponent& stored, QWidget* parent);
// Applies the stored properties and children to an existing widget of the stored class (the
// roots of the screen streams: the page control and the pages). Children are created on
// `childParent` (the widget itself when null).
void ApplyComponent(QWidget& widget, const screens::StreamComponent& stored, QWidget* childParent = nullptr);
// The stored form of a widget: its class, name and the properties its table stores; with
// children for containers.
screens::StreamComponent StoreComponent(const QWidget& widget, bool root);

// Stream properties by name, for the tools that set properties of elements by name (the
// slider, the inspector). False when the class has no such property or the value does not fit.
bool SetPropertyByName(QWidget& widget, std::string_view property, const screens::StreamValue& value);

// A property of an element by its stored name, read through its class table (a kept component
// answers from what was read); nothing when absent or at its declared default.
std::optional<screens::StreamValue> GetStoredProperty(const QWidget& widget, std::string_view property);
// Sets it (a kept component keeps the new value to write back); false when it does not fit.
bool SetStoredProperty(QWidget& widget, std::string_view property, const screens::StreamValue& value);
// The class an element is stored as (a kept component's stored class).
std::string StoredClassName(const QWidget& widget);

} // namespace kalvero
