/*
 * Builds the three event filters (alarms, priorities, groups) as radio-and-check-list boxes, fills
 * them from the Alarm table of a data folder, and moves their state to and from a report template.
 * Index i of filters_, of kStored and of the EventList order always name the same filter, so fill,
 * apply and store can walk them in step. When a template is loaded, the owner calls
 * beforeTemplate, then apply, then afterTemplate, so stored positions replace the checks that fill
 * set and "wszystkie" lists end fully checked and locked. User edits reach the owner only through
 * the edited callback.
 */
#include "raport/ui/EventListsPart.h"
#include "raport/ui/QtText.h"

#include "raport/core/AlarmTable.h"
#include "raport/core/Template.h"
#include "raport/ui/UiTexts.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>

#include <filesystem>
#include <utility>
#include <vector>

namespace raport::ui {

namespace {

// Does nothing on an empty list. Each item whose state changes emits itemChanged, so after
// buildFilterBoxes every call also reports an edit through host_.guarded.
void checkAll(QListWidget* list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Where each list (in the order of EventList) keeps its choice in a template.
struct StoredList {
    TemplateFlag all;
    size_t line;
};
// apply and store read entry i for filters_[i], so this order must match both filters_ and
// EventList.
constexpr std::array<StoredList, 3> kStored = {{{tfRadioWszyA, tlAlarms}, {tfRadioWszyP, tlPriorities},
                                                {tfRadioWszyG, tlGroups}}};

} // namespace

EventListsPart::EventListsPart(RaportHost& host, std::function<void()> edited)
    : host_(host), edited_(std::move(edited))
{
}

void EventListsPart::buildFilterBoxes(QBoxLayout* into)
{
    struct Spec {
        EventFilterControls* f;
        const char* letter;
        const char* caption;
    };
    // The order 0, 1, 2 here fixes which box holds which list and must stay in line with kStored.
    for (const Spec& s : {Spec{filters_[0], "A", "Alarm"}, Spec{filters_[1], "P", "Priorytet"},
                          Spec{filters_[2], "G", "Grupa"}}) {
        auto* box = new QGroupBox(QString::fromUtf8(s.caption));
        auto* bl = new QVBoxLayout(box);
        s.f->Wszy = new QRadioButton(QStringLiteral("wszystkie"));
        s.f->Wyb = new QRadioButton(QStringLiteral("wybrane"));
        s.f->List = new QListWidget;
        // The names join a fixed prefix and the letter, e.g. "RadioWszyA" or "CheckListG".
        s.f->Wszy->setObjectName(QStringLiteral("RadioWszy") + QString::fromLatin1(s.letter));
        s.f->Wyb->setObjectName(QStringLiteral("RadioWyb") + QString::fromLatin1(s.letter));
        s.f->List->setObjectName(QStringLiteral("CheckList") + QString::fromLatin1(s.letter));
        // Each filter starts as "wszystkie", which matches the fully checked list that fill
        // produces.
        s.f->Wszy->setChecked(true);
        for (QRadioButton* b : {s.f->Wszy, s.f->Wyb})
            QObject::connect(b, &QRadioButton::clicked, b, [this, f = s.f] { radioClicked(*f); });
        bl->addWidget(s.f->Wszy);
        bl->addWidget(s.f->Wyb);
        bl->addWidget(s.f->List, 1);
        into->addWidget(box, 1);
    }
    // A choice marks the template when it changes, not when the checked button is clicked again
    // (the checks it changes are told through the lists themselves).
    for (EventFilterControls* f : filters_)
        QObject::connect(f->Wyb, &QRadioButton::toggled, f->Wyb, [this] { edited_(); });
    for (EventFilterControls* f : filters_)
        QObject::connect(f->List, &QListWidget::itemChanged, f->List, [this] { host_.guarded([this] { edited_(); }); });
}

QStringList EventListsPart::items(EventList list) const
{
    // The enum value is used directly as the index into filters_.
    const QListWidget* l = filters_[static_cast<size_t>(list)]->List;
    QStringList texts;
    for (int i = 0; i < l->count(); ++i)
        texts << l->item(i)->text();
    return texts;
}

bool EventListsPart::fill(const QString& dataFolder)
{
    // An empty folder returns before clearing, so the lists keep their current items.
    if (dataFolder.isEmpty())
        return false;
    // The lists are cleared before the table is read, so a failed load leaves all three empty.
    for (EventFilterControls* f : filters_)
        f->List->clear();
    raport::AlarmTable table;
    if (!table.load(std::filesystem::path(dataFolder.toStdString()))) {
        // A slash is added only when missing, so "C:/dane" and "C:/dane/" both name
        // "C:/dane/alarm.db" in the message.
        QString folder = dataFolder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // 50029, 50030
        host_.message(QStringLiteral("Nie można otworzyć pliku opisu alarmów.\n") + folder +
                          QStringLiteral("alarm.db\n") +
                          QStringLiteral("Ustaw ścieżkę dostępu i ponownie uruchom aplikację."),
                      u(text::Blad), MsgIcon::Error);
        return false;
    }
    const raport::EventLists lists = raport::eventListsOf(table);
    // These follow the EventList order, so texts[i] fills filters_[i].
    const std::vector<std::string>* texts[3] = {&lists.names, &lists.priorities, &lists.groups};
    for (size_t i = 0; i < filters_.size(); ++i) {
        QListWidget* list = filters_[i]->List;
        // Sorting is on before items are added, so row numbers, which are the positions a template
        // stores, count in sorted order.
        list->setSortingEnabled(true);
        for (const std::string& s : *texts[i])
            list->addItem(QString::fromStdString(s));
        // Every freshly filled item starts checked, as "wszystkie" needs.
        checkAll(list, true);
    }
    return true;
}

void EventListsPart::radioClicked(EventFilterControls& f)
{
    // Choosing "wybrane" enables the list and clears every check. Choosing "wszystkie" disables it
    // and checks every item.
    const bool chosen = f.Wyb->isChecked();
    f.List->setEnabled(chosen);
    checkAll(f.List, !chosen);
}

void EventListsPart::beforeTemplate(bool exists)
{
    // With no template file to load, the checks that fill set are left standing.
    if (exists)
        for (EventFilterControls* f : filters_)
            checkAll(f->List, false);
}

void EventListsPart::afterTemplate()
{
    for (EventFilterControls* f : filters_) {
        // A "wszystkie" list is checked in full again, so items that no stored position names end
        // checked too.
        if (f->Wszy->isChecked())
            checkAll(f->List, true);
        f->List->setEnabled(f->Wyb->isChecked());
    }
}

void EventListsPart::apply(const raport::ReportTemplate& t)
{
    for (size_t i = 0; i < filters_.size(); ++i) {
        // "wszystkie" as the file says; when it ends unchecked, "wybrane" is checked.
        (t.has(kStored[i].all) ? filters_[i]->Wszy : filters_[i]->Wyb)->setChecked(true);
        // The stored positions are added onto the checks that beforeTemplate cleared.
        checkListFromText(filters_[i]->List, t.lines[kStored[i].line]);
    }
}

void EventListsPart::store(raport::ReportTemplate& t) const
{
    for (size_t i = 0; i < filters_.size(); ++i) {
        // Only the "wszystkie" flag is stored; "wybrane" is its absence.
        t.set(kStored[i].all, filters_[i]->Wszy->isChecked());
        t.lines[kStored[i].line] = checkListToText(filters_[i]->List);
    }
}

std::string EventListsPart::checkListToText(const QListWidget* list)
{
    // Entry i holds row i's check, so the text gives sorted row numbers.
    std::vector<bool> checked(static_cast<size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        checked[static_cast<size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
    return raport::checkListToText(checked);
}

void EventListsPart::checkListFromText(QListWidget* list, std::string_view text)
{
    // This starts from the current checks, because the text can only add checks. For example, 3
    // rows with none checked and the text "0,2," end with rows 0 and 2 checked.
    std::vector<bool> checked(static_cast<size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        checked[static_cast<size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
    raport::checkListFromText(checked, text);
    // Rows the text leaves false are not touched, so a check is never removed here.
    for (int i = 0; i < list->count(); ++i)
        if (checked[static_cast<size_t>(i)])
            list->item(i)->setCheckState(Qt::Checked);
}

} // namespace raport::ui
