/*
 * Keeps the process-wide registry of element class tables and uses it to read, write and edit
 * screen components. The registry is made on first use from a fixed list of bare names, and the
 * tables from kElementRooms are then laid over it; later registrations replace a table by name or
 * append one. CreateComponent and ApplyComponent turn a stored component into widgets: its
 * properties first (unknown ones kept or warned about, some deferred), then its children, then the
 * class's loaded hook with the deferred values. StoreComponent goes the other way, and components
 * whose class has no create are held as TKeptComponent and answered from their stored form.
 */
#include "kalvero/screens/ElementClasses.h"

#include <deque>
#include <mutex>

#include <QLoggingCategory>
#include <QWidget>

#include "kalvero/screens/KeptComponent.h"
#include "kalvero/screens/KeptProperties.h"
#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/elements/ElementRooms.h"
#include "kalvero/screens/elements/page/PageControl.h"

Q_LOGGING_CATEGORY(lcScreenFile, "kalvero.screens.file")

namespace kalvero {

using screens::StreamValue;

namespace {

// The lock guards classes; a deque's push_back never moves existing entries, so pointers handed
// out earlier stay valid after a class is appended.
struct Registry {
    std::mutex lock;
    std::deque<ElementClass> classes; // a deque keeps the tables in place as classes are added
};

// Replaces the table of cls's name in classes, or adds it after the others.
void Place(std::deque<ElementClass>& classes, ElementClass cls)
{
    for (ElementClass& slot : classes)
        if (slot.name == cls.name) {
            slot = std::move(cls);
            return;
        }
    classes.push_back(std::move(cls));
}

Registry& TheRegistry()
{
    // Made once under the language's guarantee for function-local statics and never deleted, so
    // pointers to its tables stay valid until the process ends.
    static Registry* r = [] {
        auto* reg = new Registry;
        // The classes a screen file may name, in the order the program registered them.
        const char* const known[] = {"TPGauge", "TPLabel", "TPCLabel", "TPTabSheet", "TPImgButton",
                                     "TPImage", "TPChart", "TPStringGrid", "TLineSeries", "TPointSeries",
                                     "TPageControl", "TOkno", "TTrackBar", "TProgressBar", "TPSpeedButton",
                                     "TPImgBox", "TPanel", "TPTrackBar", "TButton", "TWinControl"};
        for (const char* name : known) {
            // Only the name is set: without create, components of such a class are kept as read
            // unless a room later supplies a full table.
            ElementClass c;
            c.name = name;
            reg->classes.push_back(std::move(c));
        }
        // A room of a class missing from that list is added after it.
        for (ElementClass (*room)() : kElementRooms)
            Place(reg->classes, room());
        return reg;
    }();
    return *r;
}

void CreateChildren(const screens::StreamComponent& stored, QWidget& parent)
{
    // Recursive through CreateComponent: an unregistered class anywhere below throws out of the
    // whole read.
    for (const screens::StreamComponent& child : stored.children)
        CreateComponent(child, &parent);
}

void ApplyProperties(QWidget& widget, const ElementClass& cls, const screens::StreamComponent& stored,
                     std::map<std::string, StreamValue>& deferred)
{
    for (const screens::StreamProperty& prop : stored.properties) {
        const PropertyDesc* d = cls.Find(prop.name);
        // A widget that keeps unknown properties stores them in read order, to be written back
        // after its own properties.
        if (!d && dynamic_cast<TKeptProperties*>(&widget)) {
            dynamic_cast<TKeptProperties*>(&widget)->keptProperties.push_back(prop);
            continue;
        }
        if (!d) {
            qCWarning(lcScreenFile) << "Skipping unknown property" << QString::fromStdString(prop.name) << "of"
                                    << QString::fromStdString(stored.className) << QString::fromStdString(stored.name);
            continue;
        }
        if (d->deferred) {
            // Keyed by name, so a property that appears twice keeps its last value.
            deferred[prop.name] = prop.value;
            continue;
        }
        // A value whose type does not fit is skipped with a warning, and reading continues with
        // the next property.
        if (!d->set(widget, prop.value))
            qCWarning(lcScreenFile) << "Skipping property" << QString::fromStdString(prop.name) << "of"
                                    << QString::fromStdString(stored.name) << ": value of type" << prop.value.type
                                    << "does not fit";
    }
}

} // namespace

const PropertyDesc* ElementClass::Find(std::string_view property) const
{
    for (const PropertyDesc& d : properties)
        if (d.name == property)
            return &d;
    return nullptr;
}

// The lock is held only for the search; the returned pointer is used after it is released, which
// the deque allows.
const ElementClass* FindElementClass(std::string_view name)
{
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    for (const ElementClass& c : r.classes)
        if (c.name == name)
            return &c;
    return nullptr;
}

const ElementClass* ElementClassOf(const QObject& widget)
{
    return FindElementClass(ClassNameOf(widget).toStdString());
}

void RegisterElementClass(ElementClass cls)
{
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    Place(r.classes, std::move(cls));
}

// A snapshot of pointers; a class registered later is not in it, and a replaced table is seen
// through the same pointer.
std::vector<const ElementClass*> ElementClassList()
{
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    std::vector<const ElementClass*> list;
    for (const ElementClass& c : r.classes)
        list.push_back(&c);
    return list;
}

QWidget* CreateComponent(const screens::StreamComponent& stored, QWidget* parent)
{
    const ElementClass* cls = FindElementClass(stored.className);
    // A class with no table at all is an error; a table without create is the kept-as-read case
    // below.
    if (!cls)
        throw screens::ScreenStreamError("klasa " + stored.className + " nie jest zarejestrowana");
    if (!cls->create) {
        qCWarning(lcScreenFile) << "Keeping" << QString::fromStdString(stored.className)
                                << QString::fromStdString(stored.name) << "as read: not shown by this program";
        return new TKeptComponent(stored, parent);
    }
    QWidget* w = cls->create(parent);
    w->setObjectName(QString::fromStdString(stored.name));
    // ApplyComponent looks the class up again by the new widget's class name, so create must make
    // a widget whose class name matches a registered table, or this throws.
    ApplyComponent(*w, stored);
    // A child made on a parent that is already shown stays hidden until it is shown itself:
    // the elements of a window's active page would neither appear nor be stored visible again.
    // Pages belong to their page control, which shows one at a time.
    const StreamValue* visible = stored.Find("Visible");
    // For example, a label on a panel with Visible stored as False stays hidden; a root made with
    // no parent, and any TPTabSheet, is never shown here.
    if (parent && !qobject_cast<TPTabSheet*>(w) && !(visible && visible->type == screens::vaFalse))
        w->show();
    return w;
}

void ApplyComponent(QWidget& widget, const screens::StreamComponent& stored, QWidget* childParent)
{
    const ElementClass* cls = ElementClassOf(widget);
    if (!cls)
        throw screens::ScreenStreamError("klasa " + ClassNameOf(widget).toStdString() + " nie jest zarejestrowana");
    std::map<std::string, StreamValue> deferred;
    ApplyProperties(widget, *cls, stored, deferred);
    // Children come before loaded, so the hook sees them in place when it applies the deferred
    // values.
    CreateChildren(stored, childParent ? *childParent : widget);
    if (cls->loaded)
        cls->loaded(widget, deferred);
    else
        for (const auto& [name, value] : deferred)
            cls->Find(name)->set(widget, value);
}

screens::StreamComponent StoreComponent(const QWidget& widget, bool root)
{
    // A kept component answers with its stored form, including values changed through
    // SetStoredProperty.
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget))
        return kept->Stored();
    screens::StreamComponent c;
    const ElementClass* cls = ElementClassOf(widget);
    if (!cls)
        throw screens::ScreenStreamError("klasa " + ClassNameOf(widget).toStdString() + " nie jest zarejestrowana");
    c.className = cls->name;
    c.name = widget.objectName().toStdString();
    for (const PropertyDesc& d : cls->properties) {
        // rootOnly properties are written only for the stream's root; derived ones are never
        // written.
        if ((d.rootOnly && !root) || d.derived)
            continue;
        // An empty result means the value is at its declared default and is left out.
        if (auto v = d.get(widget))
            c.properties.push_back({d.name, std::move(*v)});
    }
    if (const auto* kept = dynamic_cast<const TKeptProperties*>(&widget))
        c.properties.insert(c.properties.end(), kept->keptProperties.begin(), kept->keptProperties.end());
    // A page control's pages are not stored here as its children. For other containers, only child
    // widgets that are kept components or have a class table are stored, in the order children()
    // lists them.
    if (cls->container && !qobject_cast<const TPageControl*>(&widget))
        for (QObject* o : widget.children())
            if (auto* w = qobject_cast<QWidget*>(o); w && (qobject_cast<TKeptComponent*>(w) || ElementClassOf(*w)))
                c.children.push_back(StoreComponent(*w, false));
    return c;
}

bool SetPropertyByName(QWidget& widget, std::string_view property, const StreamValue& value)
{
    const ElementClass* cls = ElementClassOf(widget);
    const PropertyDesc* d = cls ? cls->Find(property) : nullptr;
    // False for a widget without a table, an unknown property or a value that does not fit.
    return d && d->set(widget, value);
}

std::optional<StreamValue> GetStoredProperty(const QWidget& widget, std::string_view property)
{
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget)) {
        // Answers only from the properties that were read, so a property never read gives nothing.
        const StreamValue* v = kept->Stored().Find(property);
        return v ? std::optional<StreamValue>(*v) : std::nullopt;
    }
    const ElementClass* cls = ElementClassOf(widget);
    const PropertyDesc* d = cls ? cls->Find(property) : nullptr;
    return d ? d->get(widget) : std::nullopt;
}

bool SetStoredProperty(QWidget& widget, std::string_view property, const StreamValue& value)
{
    auto* kept = qobject_cast<TKeptComponent*>(&widget);
    if (!kept)
        return SetPropertyByName(widget, property, value);
    // The value is stored without any check of its type: an existing entry is overwritten in
    // place, a new name is appended, and the result is always true.
    for (screens::StreamProperty& p : kept->Stored().properties)
        if (p.name == property) {
            p.value = value;
            return true;
        }
    kept->Stored().properties.push_back({std::string(property), value});
    return true;
}

std::string StoredClassName(const QWidget& widget)
{
    if (const auto* kept = qobject_cast<const TKeptComponent*>(&widget))
        return kept->Stored().className;
    return ClassNameOf(widget).toStdString();
}

} // namespace kalvero
