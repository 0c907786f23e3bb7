// The event filter lists of the template page "Zdarzenia": filled from the Alarm table of the
// report's data folder, and the "wszystkie" / "wybrane" pairs.
#include "raport/ui/OknoGl.h"

#include "raport/core/AlarmTable.h"
#include "raport/ui/UiTexts.h"

#include <QListWidget>
#include <QRadioButton>

namespace raport::ui {

namespace {

// Converts UTF-8 text to a QString using the view's own size, so the text needs no terminating
// null.
QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Sets every item of the list to checked or unchecked; an empty list is left as it is.
void checkAll(QListWidget* list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

bool TOknoGl::FillEventLists()
{
    // With no data folder the lists are not cleared and the user is not told.
    if (DataDir.isEmpty())
        return false;
    for (EventFilterControls* f : {&FilterA, &FilterP, &FilterG})
        f->List->clear();
    raport::AlarmTable table;
    // If the table does not load, the three lists stay empty, because they were cleared above.
    if (!table.load(std::filesystem::path(DataDir.toStdString()))) {
        QString folder = DataDir;
        // The folder gets a trailing slash so that the message names the whole path of alarm.db.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // 50029, 50030
        message(QStringLiteral("Nie można otworzyć pliku opisu alarmów.\n") + folder + QStringLiteral("alarm.db\n") +
                    QStringLiteral("Ustaw ścieżkę dostępu i ponownie uruchom aplikację."),
                u(text::Blad), MsgIcon::Error);
        return false;
    }
    const raport::EventLists lists = raport::eventListsOf(table);
    auto fill = [](QListWidget* list, const std::vector<std::string>& items) {
        // Sorting is switched on before the items go in, so each list shows them sorted whatever
        // order the table gives.
        list->setSortingEnabled(true);
        for (const std::string& s : items)
            list->addItem(QString::fromStdString(s));
        checkAll(list, true);
    };
    fill(FilterA.List, lists.names);
    fill(FilterP.List, lists.priorities);
    fill(FilterG.List, lists.groups);
    return true;
}

QStringList TOknoGl::items(EventList list) const
{
    // Any value other than Alarms or Priorities picks the group list.
    const EventFilterControls& f = list == EventList::Alarms       ? FilterA
                                   : list == EventList::Priorities ? FilterP
                                                                   : FilterG;
    QStringList texts;
    for (int i = 0; i < f.List->count(); ++i)
        texts << f.List->item(i)->text();
    return texts;
}

void TOknoGl::eventFilterClick(EventFilterControls& f)
{
    const bool chosen = f.Wyb->isChecked();
    // The list can be used only under "wybrane"; under "wszystkie" it is greyed out.
    f.List->setEnabled(chosen);
    // "wszystkie" stands for every item checked; "wybrane" starts from none.
    checkAll(f.List, !chosen);
    TemplateModified = true;
}

void TOknoGl::RadioWszyAClick() { eventFilterClick(FilterA); }
void TOknoGl::RadioWszyPClick() { eventFilterClick(FilterP); }
void TOknoGl::RadioWszyGClick() { eventFilterClick(FilterG); }

} // namespace raport::ui
