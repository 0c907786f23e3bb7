/*
 * Builds the event viewer's alarm filter from three groups: alarm names, priorities and groups.
 * Each group is either "wszystkie" or the checked items of its list. Every showing refills the
 * lists from the template's event lists with all items checked, while the radio choices are kept.
 * BuildAlarmFilter turns the chosen items into alarm ids read from the data folder's alarm
 * database and hands them to the viewer. OK and Zastosuj then have the viewer show its month again
 * with the combined filter, but only when the viewer's AlarmFilter text is non-empty.
 */
#include "raport/ui/DlgFiltr.h"
#include "raport/ui/QtText.h"

#include "raport/ui/DlgAlarm.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QRadioButton>
#include <QVBoxLayout>

namespace raport::ui {

namespace {

// Used both to fill a list fully checked and to reset a list when its radio button changes.
void checkAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Returns the checked items' texts in list order, which is sorted because sorting is enabled on
// every list.
std::vector<std::string> checkedTexts(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out.push_back(list->item(i)->text().toStdString());
    return out;
}

} // namespace

// The viewer is the parent, so this dialog is destroyed with the viewer.
TDlgFiltr::TDlgFiltr(TDlgAlarm& viewer, RaportHost& host)
    : QDialog(&viewer), viewer_(viewer), host_(host), lists_(host.templateEventLists())
{
    setObjectName(QStringLiteral("DlgFiltr"));
    setWindowTitle(QStringLiteral("Filtr"));
    resize(329, 281);
    auto* l = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    struct Spec {
        Group* g;
        const char* caption;
    };
    // Each group starts on "wszystkie" with its list disabled.
    for (const Spec& s : {Spec{&A, "Alarm"}, Spec{&P, "Priorytet"}, Spec{&G, "Grupa"}}) {
        auto* box = new QGroupBox(QString::fromUtf8(s.caption));
        auto* bl = new QVBoxLayout(box);
        s.g->Wszy = new QRadioButton(QStringLiteral("wszystkie"));
        s.g->Wyb = new QRadioButton(QStringLiteral("wybrane"));
        s.g->List = new QListWidget;
        s.g->List->setSortingEnabled(true);
        s.g->List->setEnabled(false);
        s.g->Wszy->setChecked(true);
        bl->addWidget(s.g->Wszy);
        bl->addWidget(s.g->Wyb);
        bl->addWidget(s.g->List, 1);
        groups->addWidget(box);
        Group* g = s.g;
        // Both radio buttons of a group call radioClick with that group only.
        for (QRadioButton* r : {g->Wszy, g->Wyb})
            connect(r, &QRadioButton::clicked, this, [this, g] { radioClick(*g); });
    }
    l->addLayout(groups, 1);
    auto* box = new QDialogButtonBox;
    ButtonOk = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonAnuluj = box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    ButtonZastosuj = box->addButton(QStringLiteral("Zastosuj"), QDialogButtonBox::ApplyRole);
    ButtonPomoc = box->addButton(QStringLiteral("Pomoc"), QDialogButtonBox::HelpRole);
    WireHelp(ButtonPomoc, host_.services(), hcEventFilter);
    SetHelpContext(this, hcEventFilter);
    ButtonOk->setDefault(true);
    l->addWidget(box);
    // OK and Zastosuj run through host_.guarded. Anuluj only rejects, leaving the viewer's filter
    // as it was.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { host_.guarded([this] { ButtonOkClick(); }); });
    connect(ButtonZastosuj, &QPushButton::clicked, this, [this] { host_.guarded([this] { ButtonZastosujClick(); }); });
    connect(ButtonAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgFiltr::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TDlgFiltr::FormShow()
{
    // The list of each group comes from the matching EventList of the template's event lists.
    const std::pair<Group*, EventList> pairs[] = {
        {&A, EventList::Alarms}, {&P, EventList::Priorities}, {&G, EventList::Groups}};
    for (auto [g, from] : pairs) {
        // Runs on every show, so the checks from a previous showing are lost, while the chosen
        // radio button still decides whether the list is enabled.
        g->List->clear();
        for (const QString& item : lists_.items(from))
            g->List->addItem(item);
        checkAll(g->List, true);
        g->List->setEnabled(g->Wyb->isChecked());
        // Every name shows whole beside its check box, with room for the scroll bar.
        g->List->setMinimumWidth(static_cast<QAbstractItemView*>(g->List)->sizeHintForColumn(0) +
                                 2 * g->List->frameWidth() +
                                 g->List->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g->List));
    }
    // As wide as the lists need, no wider (a list's own size hint is a generous default).
    if (width() < minimumSizeHint().width())
        resize(minimumSizeHint().width(), height());
}

void TDlgFiltr::radioClick(Group& g)
{
    const bool chosen = g.Wyb->isChecked();
    g.List->setEnabled(chosen);
    // Choosing "wybrane" clears every check so the user ticks only what is wanted; going back to
    // "wszystkie" checks everything again.
    checkAll(g.List, !chosen);
}

bool TDlgFiltr::BuildAlarmFilter()
{
    raport::AlarmSelection s;
    if (A.Wyb->isChecked())
        s.names = checkedTexts(A.List);
    if (P.Wyb->isChecked()) {
        std::vector<int64_t> pr;
        // Priority items are read as integers from their text.
        for (const std::string& t : checkedTexts(P.List))
            pr.push_back(std::stoll(t));
        s.priorities = pr;
    }
    if (G.Wyb->isChecked())
        s.groups = checkedTexts(G.List);
    // 1.
    if (!s.chosen()) {
        // No group is on "wybrane", so the viewer drops its alarm filter.
        viewer_.setAlarmFilter(std::nullopt);
        return true;
    }
    // 3. Nothing checked in any chosen list: the filter stays as it was.
    if (!s.anyItem())
        return false;
    // The viewer's Alarm texts must be loaded, or loaded again for a new folder, before matching.
    // On failure the viewer has already told the user, and the filter stays.
    if (!viewer_.openAlarmTexts())
        return false;
    std::vector<int64_t> ids;
    std::string error;
    if (!raport::matchingAlarmIds(host_.dataFolder().toStdString(), s, ids, &error)) {
        // What could not be read, then the engine's own words.
        host_.message(u(raport::text::AlarmFileFailed) + host_.dataFolder() + QStringLiteral("alarm.db\n") +
                          QString::fromStdString(error),
                      u(text::Blad), MsgIcon::Error);
        return false;
    }
    viewer_.setAlarmFilter(std::move(ids));
    return true;
}

void TDlgFiltr::ButtonOkClick()
{
    // The result is not used. The viewer is refreshed whenever it holds any alarm filter,
    // including one left from before, and the dialog closes either way.
    BuildAlarmFilter();
    if (!viewer_.AlarmFilter.isEmpty())
        viewer_.applyCombined(true);
    accept();
}

void TDlgFiltr::ButtonZastosujClick()
{
    BuildAlarmFilter();
    if (!viewer_.AlarmFilter.isEmpty()) {
        // Zastosuj keeps the dialog open and ticks the viewer's filter box, so the viewer shows
        // the filter as in use.
        viewer_.CheckFiltr->setChecked(true);
        viewer_.applyCombined(true);
    }
}

} // namespace raport::ui
