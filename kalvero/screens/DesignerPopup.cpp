// The popup menu of edit mode: the designer's commands on the selection with the window's own
// items among them, each run guarded and noted as a change of the window when it made one.
#include <algorithm>
#include <string>
#include <vector>

#include <QMenu>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ScreenServices.h"

namespace kalvero {

void TDesigner::BuildPopupMenu(const WindowCommands& commands)
{
    popup_ = new QMenu(&surface_);
    // Every command runs guarded: an exception is shown, never let out of the menu's slot.
    // What it changes of the window is a change of the configuration.
    auto Run = [this](std::function<void()> command) {
        return [this, command = std::move(command)] { Guarded(&surface_, [this, &command] { window_.Tracked(command); }); };
    };
    auto Slot = [this, Run](void (TDesigner::*command)()) { return Run([this, command] { (this->*command)(); }); };
    // Designer commands come with the designer; until then they stay visible and disabled.
    auto later = [](QAction* a) {
        a->setEnabled(false);
        a->setToolTip(QStringLiteral("Ta funkcja nie jest jeszcze dostępna w tej wersji programu."));
        return a;
    };
    auto add = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    popup_->setToolTipsVisible(true);
    connect(add(popup_, "Edycja1", "&Edycja..."), &QAction::triggered, this, Slot(&TDesigner::Edycja1Click));
    QMenu* dodaj = popup_->addMenu(QStringLiteral("&Dodaj"));
    dodaj->setObjectName(QStringLiteral("DodajPole1"));
    dodaj->setToolTipsVisible(true);
    // Each item adds its class; a class this program does not show yet stays disabled.
    auto element = [this, Run, add, later, dodaj](const char* name, const char* caption, const char* statusTip,
                                                  std::string cls) {
        QAction* a = add(dodaj, name, caption);
        if (statusTip)
            a->setStatusTip(QString::fromUtf8(statusTip));
        connect(a, &QAction::triggered, this, Run([this, cls] { AddElement(cls.c_str()); }));
        auto refresh = [a, cls, later] {
            const ElementClass* c = FindElementClass(cls);
            if (c && c->create) {
                a->setEnabled(true);
                a->setToolTip(a->statusTip());
            } else {
                later(a);
            }
        };
        refresh();
        connect(popup_, &QMenu::aboutToShow, a, refresh);
        return a;
    };
    // The classes' own items by their places, with the window's among them: "Obraz" after the
    // picture button, and the progress bar files may hold, never offered, before the button.
    struct Item {
        int place;
        std::function<void()> make;
    };
    std::vector<Item> items{
        {55, [&] { connect(add(dodaj, "Obraz1", "&Obraz"), &QAction::triggered, this, Run(commands.Obraz1Click)); }},
        {95, [&] { element("Pasek1", "Pasek", nullptr, "TProgressBar")->setVisible(false); }}};
    for (const ElementClass* c : ElementClassList())
        if (const ElementClass::AddItem& item = c->addItem; item.name)
            items.push_back({item.place, [&element, &item, c] { element(item.name, item.caption, item.statusTip, c->name); }});
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.place < y.place; });
    for (const Item& item : items)
        item.make();
    QAction* remove = add(popup_, "Usun1", "&Usuń");
    // Shown in the menu; the window's own key handling runs the command outside it.
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, Slot(&TDesigner::Usun1Click));
    QAction* copy = add(popup_, "Kopiuj1", "&Kopiuj");
    connect(copy, &QAction::triggered, this, Slot(&TDesigner::Kopiuj1Click));
    connect(add(popup_, "Wklej1", "&Wklej"), &QAction::triggered, this, Slot(&TDesigner::Wklej1Click));
    connect(add(popup_, "Zaznaczwszystkie1", "Zaznacz wszystkie"), &QAction::triggered, this,
            Slot(&TDesigner::SelectAllClick));
    QAction* undo = add(popup_, "UndoMove1", "Cofnij przesuń");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WidgetShortcut);
    connect(undo, &QAction::triggered, this, Slot(&TDesigner::UndoMove1Click));
    connect(popup_, &QMenu::aboutToShow, this, [this, undo] {
        undo->setEnabled(CanUndo());
        undo->setToolTip(undo->isEnabled() ? QString() : QStringLiteral("Nie ma przesunięcia do cofnięcia"));
    });
    popup_->addSeparator();
    QAction* grid = add(popup_, "Dosiatki1", "Do siatki");
    grid->setCheckable(true);
    connect(grid, &QAction::toggled, this, [this](bool on) { SnapToGrid = on; });
    auto mode = [this, Run, add](QMenu* menu, const char* name, const char* caption, design::AlignMode tag) {
        QAction* a = add(menu, name, caption);
        a->setData(tag);
        connect(a, &QAction::triggered, this, Run([this, tag] { AlignModeClick(tag); }));
        return a;
    };
    QMenu* align = popup_->addMenu(QStringLiteral("Wyrównanie"));
    align->setObjectName(QStringLiteral("Wyrownanie1"));
    mode(align, "Dolewej1", "Do lewej", design::kAlignLeft);
    mode(align, "Doprawej1", "Do prawej", design::kAlignRight);
    mode(align, "Wysrodkujwpionie1", "Wyśrodkuj w pionie", design::kAlignCentreColumn);
    mode(align, "Dogory1", "Do góry", design::kAlignTop);
    mode(align, "Dodolu1", "Do dołu", design::kAlignBottom);
    mode(align, "Wysrodkujwpoziomie1", "Wyśrodkuj w poziomie", design::kAlignCentreRow);
    mode(align, "Rownowpoziomie1", "Równo w poziomie", design::kSpaceHorizontally);
    mode(align, "Rownowpionie1", "Równo w pionie", design::kSpaceVertically);
    QMenu* size = popup_->addMenu(QStringLiteral("Rozmiar"));
    size->setObjectName(QStringLiteral("Rozmiar1"));
    mode(size, "Donajwezszego1", "Do najwęższego", design::kSizeNarrowest);
    mode(size, "Donajszerszego1", "Do najszerszego", design::kSizeWidest);
    mode(size, "Donajnizszego1", "Do najniższego", design::kSizeLowest);
    mode(size, "Donajwyzszego1", "Do najwyższego", design::kSizeHighest);
    mode(size, "Rwnaszeroko1", "Równa szerokość", design::kSizeSameWidth)->setVisible(false);
    mode(size, "Rwnawysoko1", "Równa wysokość", design::kSizeSameHeight)->setVisible(false);
    // Copy needs a selection, aligning and sizing two elements at least.
    connect(popup_, &QMenu::aboutToShow, this, [this, copy, align, size] {
        const qsizetype selected = Selection.size();
        copy->setEnabled(selected >= 1);
        copy->setToolTip(selected >= 1 ? QString() : QStringLiteral("Nie zaznaczono żadnego elementu"));
        for (QMenu* m : {align, size}) {
            m->setEnabled(selected >= 2);
            m->menuAction()->setToolTip(selected >= 2 ? QString() : QStringLiteral("Zaznacz co najmniej dwa elementy"));
        }
    });
    connect(add(popup_, "Skaluj1", "Skaluj.."), &QAction::triggered, this, Run(commands.Skaluj1Click));
    connect(add(popup_, "Poka1", "Pokaż.."), &QAction::triggered, this, Run(commands.Poka1Click));
    connect(add(popup_, "Gora", "Na górę"), &QAction::triggered, this, Slot(&TDesigner::GoraClick));
    connect(add(popup_, "Dol", "Na dół"), &QAction::triggered, this, Slot(&TDesigner::DolClick));
    popup_->addSeparator();
    connect(add(popup_, "NoweOkno1", "Nowe Okno"), &QAction::triggered, this, Run(commands.NewOknoClick));
    connect(add(popup_, "Zamien1", "&Zamień.."), &QAction::triggered, this, Slot(&TDesigner::Zamien1Click));
    QAction* read = add(popup_, "Odczytaj1", "Odczytaj");
    read->setVisible(false);
    connect(read, &QAction::triggered, this, Run(commands.Odczytaj1Click));
    connect(add(popup_, "Properties1", "Właściwości"), &QAction::triggered, this, Slot(&TDesigner::Properties1Click));
}

void TDesigner::PopupOnWindow(QPoint globalPos)
{
    Panel1Click(nullptr);
    PopupTarget = &surface_;
    popup_->popup(globalPos);
}

} // namespace kalvero
