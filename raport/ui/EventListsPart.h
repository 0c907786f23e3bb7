#pragma once
// The event filter lists of the template page "Zdarzenia": filled from the Alarm table of the
// selected report's data folder, each "wszystkie" (every item) or "wybrane" (the items checked),
// and kept in the template as the radio flags and the positions checked.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "raport/ui/RaportParts.h"

class QBoxLayout;
class QListWidget;
class QRadioButton;

namespace raport {
struct ReportTemplate;
}

namespace raport::ui {

// One event filter: "wszystkie" or "wybrane" and the check list (alarms, priorities, groups).
struct EventFilterControls {
    QRadioButton* Wszy = nullptr; // RadioWszyA
    QRadioButton* Wyb = nullptr;  // RadioWybA
    QListWidget* List = nullptr;  // CheckListA
};

class EventListsPart : public TemplateEventLists {
public:
    // `edited` is told when the user changes a choice or a check.
    EventListsPart(RaportHost& host, std::function<void()> edited);

    // The three filters ("Alarm", "Priorytet", "Grupa") side by side, built once.
    void buildFilterBoxes(QBoxLayout* into);

    QStringList items(EventList list) const override;

    // The lists from the Alarm table of `dataFolder`, every item checked. False when the folder
    // is empty (nothing changes) or the table cannot be read (after telling the user).
    bool fill(const QString& dataFolder);
    // "wszystkie" stands for every item checked; "wybrane" starts from none.
    void radioClicked(EventFilterControls& f);
    // Around loading a template into freshly filled lists: before, the stored choice is to
    // replace the checks (`exists`: there is a file to load); after, "wszystkie" checks every
    // item, also those added to the Alarm table since, and only "wybrane" lists can be changed.
    void beforeTemplate(bool exists);
    void afterTemplate();
    // The radio flags and the checked positions of a template, in and out.
    void apply(const raport::ReportTemplate& t);
    void store(raport::ReportTemplate& t) const;

    // A list's checked positions as the template stores them ("0,2,"), and back: positions are
    // only ever checked, entries that are no position are skipped.
    static std::string checkListToText(const QListWidget* list);
    static void checkListFromText(QListWidget* list, std::string_view text);

private:
    RaportHost& host_;
    // In the order of EventList.
    std::array<EventFilterControls, 3> controls_;
    std::array<EventFilterControls*, 3> filters_{&controls_[0], &controls_[1], &controls_[2]};
    std::function<void()> edited_;
};

} // namespace raport::ui
