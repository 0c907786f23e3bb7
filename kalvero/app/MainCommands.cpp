// The main window's command table, the menus and tool bar built from it, the enabling rules and
// the handlers that have no other home in the main window.
#include "kalvero/app/MainCommands.h"

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include "kalvero/app/AboutBox.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/MdiTile.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/frame/WindowFront.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/users/Users.h"

namespace kalvero {

namespace {

// True when the part that the member pointer names is present; commands use it as their carried
// test.
template <auto part> bool Has(const TShellParts& parts) { return parts.*part != nullptr; }

// One row per TMenu. A row with a parent becomes a submenu inside that parent menu, optionally
// after a separator; a row with no parent goes on the menu bar.
constexpr TMenuRow kMenus[] = {
    {.id = TMenu::File, .title = "&Plik", .objectName = "Plik1"},
    {.id = TMenu::Edit, .title = "&Edycja", .objectName = "Edycja1"},
    {.id = TMenu::EditSettings, .title = "Ustawienia", .parent = TMenu::Edit, .separatorBefore = true},
    {.id = TMenu::Options, .title = "&Opcje", .objectName = "Opcje1"},
    {.id = TMenu::Window, .title = "Ok&no", .objectName = "Window1", .listsWindows = true},
    {.id = TMenu::Help, .title = "Po&moc", .objectName = "Pomoc1"},
};

// Checked at compile time: each id from 0 to count − 1 must appear in exactly one row, so a
// missing or repeated id fails the build.
template <class Row, class Id> constexpr bool EachIdOnce(std::span<const Row> rows, Id count)
{
    for (int id = 0; id < int(count); ++id) {
        int seen = 0;
        for (const Row& r : rows)
            seen += int(r.id) == id ? 1 : 0;
        if (seen != 1)
            return false;
    }
    return true;
}

// menus_ is indexed by menu id, and MenuFor looks each id up in this table, so every id needs
// exactly one row.
static_assert(EachIdOnce(std::span<const TMenuRow>(kMenus), TMenu::Count));

QString Utf8(const char* s) { return QString::fromUtf8(s); }

} // namespace

std::span<const TMenuRow> MainMenus() { return kMenus; }

std::span<const TCommandRow> MainCommands()
{
    using M = TMainForm;
    // The command table. Row order sets the order of entries in each menu and of buttons within
    // each tool bar group. A command is enabled by its when group (EnableWhen), by its rights test
    // (ApplyRights), or always; carried names the part the command needs.
    static constexpr TCommandRow rows[] = {
        {.id = TCommand::FileNew, .objectName = "FileNew1", .menu = TMenu::File, .text = "Nowy...",
         .when = TWhen::Editing, .handler = &M::Nowy1Click},
        {.id = TCommand::FileOpen, .objectName = "FileOpen1", .menu = TMenu::File, .text = "Otwórz...",
         .rights = MayOpenConfig, .handler = &M::Odczyt1Click},
        {.id = TCommand::FileSave, .objectName = "FileSave1", .menu = TMenu::File, .text = "Zapisz",
         .when = TWhen::Editing, .handler = &M::Zapisz1Click},
        {.id = TCommand::FileSaveAs, .objectName = "FileSaveAs1", .menu = TMenu::File, .text = "Zapisz jako...",
         .when = TWhen::Editing, .handler = &M::ZapiszJako1Click},
        {.id = TCommand::FileUser, .objectName = "FileUser1", .menu = TMenu::File, .text = "Logowanie..",
         .separatorBefore = true, .when = TWhen::Running, .handler = &M::FileUser1Execute},
        {.id = TCommand::FileExit, .objectName = "FileExit1", .menu = TMenu::File, .text = "W&yjście",
         .separatorBefore = true, .image = QStyle::SP_DialogCloseButton, .toolBarGroup = 3, .rights = MayClose,
         .handler = &M::ExitCommand},

        {.id = TCommand::EditSaveTable, .objectName = "EditSaveTab", .menu = TMenu::Edit, .text = "Zapisz Tabelę",
         .carried = Has<&TShellParts::views>, .handler = &M::ZapiszTab1Click},
        {.id = TCommand::EditStudio, .objectName = "EditStudio", .menu = TMenu::Edit, .text = "Edytuj obiekty...",
         .carried = Has<&TShellParts::configEditor>, .handler = &M::Edytujobiekty1Click},
        {.id = TCommand::EditUpdate, .objectName = "EditUpdate", .menu = TMenu::Edit, .text = "Uaktualnij",
         .carried = Has<&TShellParts::views>, .handler = &M::Uaktualnij1Click},
        {.id = TCommand::EditAddWindow, .objectName = "EditAddOkno", .menu = TMenu::Edit, .text = "Nowe Okno",
         .separatorBefore = true, .handler = &M::EditAddOknoExecute},
        {.id = TCommand::EditDeleteWindow, .objectName = "EditDelete", .menu = TMenu::Edit, .text = "Kasuj Okno",
         .handler = &M::EditDeleteExecute},
        {.id = TCommand::EditWeb, .objectName = "EditWeb", .menu = TMenu::EditSettings, .text = "Serwer www",
         .carried = Has<&TShellParts::web>, .handler = &M::WebSettingsCommand},

        {.id = TCommand::OptionProgram, .objectName = "OptionProg", .menu = TMenu::Options,
         .text = "Programowanie...", .carried = Has<&TShellParts::programDialog>, .rights = MayProgramDevices,
         .handler = &M::ProgramDialogCommand},
        {.id = TCommand::OptionPort, .objectName = "OptionPort", .menu = TMenu::Options,
         .text = "Ustawienia portu...", .carried = Has<&TShellParts::portDialog>, .rights = MaySetPorts,
         .handler = &M::PortDialogCommand},
        {.id = TCommand::OptionAlarms, .objectName = "OptionAlarm", .menu = TMenu::Options, .text = "Alarmy",
         .separatorBefore = true, .image = QStyle::SP_MessageBoxWarning, .toolBarGroup = 2,
         .handler = &M::AlarmsCommand},
        {.id = TCommand::OptionTable, .objectName = "OptionTabela", .menu = TMenu::Options, .text = "Tabela",
         .image = QStyle::SP_FileDialogDetailedView, .toolBarGroup = 1, .carried = Has<&TShellParts::views>,
         .handler = &M::TableCommand},
        {.id = TCommand::OptionChart, .objectName = "OptionChart", .menu = TMenu::Options, .text = "Wykresy",
         .image = QStyle::SP_FileDialogContentsView, .toolBarGroup = 1, .carried = Has<&TShellParts::views>,
         .handler = &M::ChartCommand},
        {.id = TCommand::OptionScreens, .objectName = "OptionObraz", .menu = TMenu::Options,
         .text = "Obrazy synoptyczne", .image = QStyle::SP_DesktopIcon, .toolBarGroup = 1,
         .handler = &M::ScreensCommand},
        {.id = TCommand::OptionHarmonics, .objectName = "OptionHarm", .menu = TMenu::Options,
         .text = "Harmoniczne...", .image = QStyle::SP_FileDialogInfoView, .toolBarGroup = 2,
         .carried = Has<&TShellParts::harmonics>, .hidden = true, .handler = &M::HarmonicsCommand},
        {.id = TCommand::OptionExtremes, .objectName = "OptionExt", .menu = TMenu::Options, .text = "Ekstrema...",
         .image = QStyle::SP_FileDialogInfoView, .toolBarGroup = 2, .hidden = true,
         .handler = &M::ArchiveInfoCommand},
        {.id = TCommand::OptionEvents, .objectName = "OptionEvent", .menu = TMenu::Options, .text = "Zdarzenia",
         .handler = &M::EventsCommand},
        {.id = TCommand::OptionReport, .objectName = "OptionRaport", .menu = TMenu::Options,
         .text = "Program Raport", .separatorBefore = true, .handler = &M::ProgramRaport1Click},
        {.id = TCommand::OptionEditMode, .objectName = "OptionTryb", .menu = TMenu::Options, .text = "Tryb Edycji",
         .rights = MayEdit, .checkable = true, .handler = &M::EditModeCommand},
        {.id = TCommand::OptionToolBar, .objectName = "OptionToolBar", .menu = TMenu::Options, .text = "Pasek",
         .checkable = true, .checked = true, .handler = &M::ToolBarCommand},

        {.id = TCommand::WindowCascade, .objectName = "WindowCascade1", .menu = TMenu::Window, .text = "&Kaskada",
         .when = TWhen::WithWindows, .handler = &M::CascadeCommand},
        {.id = TCommand::WindowTile, .objectName = "WindowTile1", .menu = TMenu::Window, .text = "Sąsiadująco",
         .when = TWhen::WithWindows, .handler = &M::TileCommand},

        {.id = TCommand::HelpContents, .objectName = "HelpContents1", .menu = TMenu::Help, .text = "&Pomoc",
         .carried = Has<&TShellParts::help>, .handler = &M::HelpCommand},
        {.id = TCommand::HelpAbout, .objectName = "HelpAbout", .menu = TMenu::Help, .text = "O programie",
         .handler = &M::AboutCommand},
    };
    // Every TCommand has exactly one row, so CommandRow finds a row for any id, and actions_ is
    // filled at every index.
    static_assert(EachIdOnce(std::span<const TCommandRow>(rows), TCommand::Count));
    // Every row must have a handler, and no row may have both a when group other than Always and a
    // rights test; EnableWhen and ApplyRights each set the enabled state, so a row under both
    // would take whichever ran last.
    static_assert([] {
        for (const TCommandRow& r : rows)
            if (!r.handler || (r.when != TWhen::Always && r.rights))
                return false;
        return true;
    }());
    return rows;
}

const TCommandRow& CommandRow(TCommand id)
{
    for (const TCommandRow& r : MainCommands())
        if (r.id == id)
            return r;
    // Gives the function a value to return after the loop.
    return MainCommands().front(); // not reached: every id has its row
}

// --- Building ---------------------------------------------------------------------------------

QMenu* TMainForm::MenuFor(TMenu id)
{
    // A reference into the cache, so the assignments below store the menu; each menu is created
    // once, on its first request.
    QMenu*& menu = menus_[size_t(id)];
    if (menu)
        return menu;
    for (const TMenuRow& row : MainMenus()) {
        if (row.id != id)
            continue;
        if (row.parent) {
            // The parent is built first by recursion. For EditSettings, "&Edycja" is on the menu
            // bar before its separator and "Ustawienia" are added.
            QMenu* parent = MenuFor(*row.parent);
            if (row.separatorBefore)
                parent->addSeparator();
            menu = parent->addMenu(Utf8(row.title));
        } else {
            menu = menuBar()->addMenu(Utf8(row.title));
        }
        if (row.objectName)
            menu->setObjectName(QString::fromLatin1(row.objectName));
        // The window list is rebuilt each time the menu is about to show.
        if (row.listsWindows)
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListWindows(menu); });
    }
    return menu;
}

void TMainForm::ListWindows(QMenu* menu)
{
    // Removes and deletes the entries of the last showing, including the separator, before new
    // ones are added.
    for (QAction* a : windowEntries_) {
        menu->removeAction(a);
        delete a;
    }
    windowEntries_.clear();
    // The window last active, also while the menu has the focus.
    QMdiSubWindow* current = mdi_->currentSubWindow();
    int number = 0;
    for (QMdiSubWindow* frame : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        // Hidden windows are neither listed nor numbered.
        if (frame->isHidden())
            continue;
        // The separator comes only before the first listed window, so a menu with no visible
        // window gets none.
        if (number == 0)
            windowEntries_.push_back(menu->addSeparator());
        ++number;
        QString caption = frame->windowTitle();
        // Doubles each '&' so that a title's ampersand is shown instead of making a mnemonic.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Windows 1 to 9 get the mnemonics &1 to &9; the tenth and later windows show only their
        // title.
        auto* entry = new QAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(caption) : caption, menu);
        entry->setCheckable(true);
        entry->setChecked(frame == current);
        menu->addAction(entry);
        windowEntries_.push_back(entry);
        // The window may be closed while the entry still exists; the guarded pointer then becomes
        // null and the entry does nothing.
        connect(entry, &QAction::triggered, this, [target = QPointer<QMdiSubWindow>(frame)] {
            if (target)
                RestoreWindowToFront(target->widget());
        });
    }
}

void TMainForm::BuildActions()
{
    // MenuFor creates a menu on its first request, so menu bar menus appear in the order commands
    // first name them: File, Edit (with Ustawienia inside), Options, Window, Help.
    for (const TCommandRow& row : MainCommands()) {
        QMenu* menu = MenuFor(row.menu);
        if (row.separatorBefore)
            menu->addSeparator();
        auto* a = new QAction(Utf8(row.text), this);
        a->setObjectName(QString::fromLatin1(row.objectName));
        QString tip = Utf8(row.text);
        // The status tip drops mnemonic marks: "W&yjście" becomes "Wyjście".
        tip.remove(QLatin1Char('&'));
        a->setStatusTip(tip);
        if (row.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        if (row.image)
            a->setIcon(style()->standardIcon(*row.image));
        a->setCheckable(row.checkable);
        a->setChecked(row.checked);
        a->setVisible(!row.hidden);
        menu->addAction(a);
        actions_[size_t(row.id)] = a;
        // The lambda keeps a reference to the row; the rows are a static array, so the reference
        // stays valid for the rest of the program.
        connect(a, &QAction::triggered, this, [this, &row] { RunCommand(row); });
        // A command whose part is missing is disabled from the start and shows the not-available
        // tooltip.
        if (row.carried && !row.carried(parts_))
            EnableCommand(row, false);
    }
    editMenu_ = menus_[size_t(TMenu::Edit)];

    toolBar_ = addToolBar(Utf8("Pasek"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setIconSize(QSize(24, 24));
    // Finds the highest group number. Groups 1 to that number are added in turn, with a separator
    // between groups; rows with group 0 stay off the tool bar. From the table this gives Tabela,
    // Wykresy, Obrazy synoptyczne | Alarmy, Harmoniczne..., Ekstrema... | Wyjście.
    int groups = 0;
    for (const TCommandRow& row : MainCommands())
        groups = std::max(groups, row.toolBarGroup);
    for (int group = 1; group <= groups; ++group) {
        if (group > 1)
            toolBar_->addSeparator();
        for (const TCommandRow& row : MainCommands())
            if (row.toolBarGroup == group)
                toolBar_->addAction(Action(row.id));
    }
    // "Pasek" carries its check mark exactly while the tool bar is shown, however it was hidden
    // (the window's context menu, the command, code).
    toolBar_->installEventFilter(this);

    // Menus show the tooltips, so a disabled command can say why.
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setToolTipsVisible(true);
}

// Looks a command up by object name, searching the whole table; a name not in the table gives
// null.
QAction* TMainForm::Action(const char* name) const
{
    for (const TCommandRow& row : MainCommands())
        if (std::strcmp(row.objectName, name) == 0)
            return Action(row.id);
    return nullptr;
}

// --- Enabling ---------------------------------------------------------------------------------

void TMainForm::EnableCommand(const TCommandRow& row, bool allowed)
{
    QAction* a = Action(row.id);
    // A missing part outweighs when and rights: the action stays disabled whatever allowed says.
    if (row.carried && !row.carried(parts_)) {
        a->setEnabled(false);
        a->setToolTip(Utf8(kNotAvailableYet));
        return;
    }
    a->setEnabled(allowed);
}

void TMainForm::EnableWhen(TWhen when, bool allowed)
{
    // Sets the state of every row in that when group.
    for (const TCommandRow& row : MainCommands())
        if (row.when == when)
            EnableCommand(row, allowed);
}

void TMainForm::ApplyRights(int level)
{
    // Only rows with a rights test take part, and the user level decides each one.
    for (const TCommandRow& row : MainCommands())
        if (row.rights)
            EnableCommand(row, row.rights(level));
}

void TMainForm::RunCommand(const TCommandRow& row)
{
    // A command whose part is missing is disabled; a trigger from code reaches nothing either.
    if (row.carried && !row.carried(parts_))
        return;
    (this->*row.handler)();
}

// --- Handlers -----------------------------------------------------------------------------------

void TMainForm::ExitCommand() { close(); }

// parts_.web is present here, because the row's carried test stops RunCommand without it; the same
// holds for the other handlers of carried commands.
void TMainForm::WebSettingsCommand() { parts_.web->ShowWebSettings(); }

void TMainForm::ProgramDialogCommand() { parts_.programDialog->ShowProgramDialog(system_.FirstChild(0)); }

void TMainForm::PortDialogCommand()
{
    // Port settings are part of the configuration and may change in run mode too.
    PortRecords before = StoredPortRecords();
    // The port records are taken before and after the dialog; any difference marks the
    // configuration as changed.
    kalvero::PortsToRecords(before);
    parts_.portDialog->ShowPortDialog();
    PortRecords after = StoredPortRecords();
    kalvero::PortsToRecords(after);
    if (after != before)
        NoteChange();
}

void TMainForm::AlarmsCommand()
{
    // Without a configuration there is none yet: an empty one, freed with the next configuration
    // opened.
    if (!alarmWindow_)
        alarmWindow_ = parts_.alarms->CreateAlarmWindow();
    parts_.alarms->ShowAlarmWindow();
}

// Closing these two only minimises them: the command restores them.
void TMainForm::TableCommand() { RestoreWindowToFront(tableWindow_); }

void TMainForm::ChartCommand() { RestoreWindowToFront(trendWindow_); }

void TMainForm::ScreensCommand() { BringWindowToFront(parts_.screens->CurrentScreenWindow()); }

void TMainForm::HarmonicsCommand() { parts_.harmonics->ShowHarmonics(system_.FirstChild(0)); }

void TMainForm::ArchiveInfoCommand() { parts_.data->ShowArchiveInfo(); }

void TMainForm::EventsCommand() { parts_.data->ShowEvents(); }

void TMainForm::EditModeCommand()
{
    // The check mark follows the mode, not the click.
    Action(TCommand::OptionEditMode)->setChecked(editMode_ != 0);
    TrybEdycji1Click();
}

// The tool bar is shown or hidden to match the check mark, which the click has already toggled.
void TMainForm::ToolBarCommand() { toolBar_->setVisible(Action(TCommand::OptionToolBar)->isChecked()); }

void TMainForm::CascadeCommand() { CascadeWindows(*mdi_); }

void TMainForm::TileCommand() { TileHorizontally(*mdi_); }

void TMainForm::HelpCommand() { parts_.help->ShowHelp(); }

void TMainForm::AboutCommand()
{
    // Without an about dialog the command does nothing.
    if (aboutBox_)
        env_.dialogs->Exec(*aboutBox_);
}

} // namespace kalvero
