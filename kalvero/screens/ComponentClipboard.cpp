/*
 * Turns designer elements into one component stream and back. CopyComponents stores each element
 * without its name as a child of a plain TWinControl container and writes that container to bytes.
 * PasteComponents reads the container back, creates each control child on the page shifted 10
 * pixels and marked selected, and hands each non-control child (a series) to the pasted control
 * just before it when that control is a TKeptComponent.
 */
#include "kalvero/screens/ComponentClipboard.h"

#include <QWidget>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/KeptComponent.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

using screens::StreamComponent;
using screens::StreamValue;

namespace {

// Chart series are owned by their chart, never placed on a page.
bool IsControlClass(const std::string& name) { return name != "TLineSeries" && name != "TPointSeries"; }

// Adds by to the integer property, or appends the property with the value by when it is absent; a
// value that is no integer counts as 0. Example: Left 40 becomes 50, and a missing Left becomes
// 10.
void Shift(StreamComponent& c, const char* property, int by)
{
    for (screens::StreamProperty& p : c.properties)
        if (p.name == property) {
            p.value = StreamValue::Int(p.value.Integer().value_or(0) + by);
            return;
        }
    c.properties.push_back({property, StreamValue::Int(by)});
}

} // namespace

QByteArray CopyComponents(const QList<QWidget*>& elements)
{
    StreamComponent container;
    container.className = "TWinControl";
    for (const QWidget* w : elements) {
        StreamComponent copy = StoreComponent(*w, false);
        copy.name.clear();
        container.children.push_back(std::move(copy));
    }
    platform::ByteWriter out;
    screens::WriteComponentStream(out, container);
    // Copies the writer's bytes into the QByteArray the clipboard takes.
    return QByteArray(reinterpret_cast<const char*>(out.data().data()), qsizetype(out.data().size()));
}

QList<QWidget*> PasteComponents(const QByteArray& data, QWidget& page)
{
    platform::ByteReader in(data.constData(), size_t(data.size()));
    StreamComponent container = screens::ReadComponentStream(in);
    QList<QWidget*> pasted;
    QWidget* last = nullptr;
    for (StreamComponent& c : container.children) {
        c.name.clear();
        if (!IsControlClass(c.className)) {
            // Series follow their chart in the stream, so last is the chart they belong to; a
            // series first in the stream, or after a control that keeps no components, is skipped.
            if (auto* kept = qobject_cast<TKeptComponent*>(last))
                kept->Stored().children.push_back(std::move(c));
            continue;
        }
        Shift(c, "Left", 10);
        Shift(c, "Top", 10);
        QWidget* w = CreateComponent(c, &page);
        // Both mark bits are set, so the pasted elements show as the new selection.
        SetDesignInfo(*w, DesignInfo(*w) | kMarksPainted | kSelected);
        const StreamValue* visible = c.Find("Visible");
        // A kept component is never shown; any other control is shown unless its stream says
        // Visible is false, and a missing Visible property counts as shown.
        if (!qobject_cast<TKeptComponent*>(w) && !(visible && visible->type == screens::vaFalse))
            w->show();
        pasted << w;
        last = w;
    }
    return pasted;
}

} // namespace kalvero
