#pragma once
// The main window's commands, one row each: where the command sits in the menus and on the tool
// bar, its text and image, the part that carries it, when it is enabled and what it runs. The
// menus, the tool bar, the enabling by mode, windows and rights, and the disabled-with-tooltip
// rule of a part not built are all made from these rows, so a new command is one row and its
// handler.
#include <cstdint>
#include <optional>
#include <span>

#include <QStyle>

#include "kalvero/frame/ShellParts.h"

namespace kalvero {

class TMainForm;

enum class TCommand {
    FileNew,
    FileOpen,
    FileSave,
    FileSaveAs,
    FileUser,
    FileExit,
    EditSaveTable,
    EditStudio,
    EditUpdate,
    EditAddWindow,
    EditDeleteWindow,
    EditWeb,
    OptionProgram,
    OptionPort,
    OptionAlarms,
    OptionTable,
    OptionChart,
    OptionScreens,
    OptionHarmonics,
    OptionExtremes,
    OptionEvents,
    OptionReport,
    OptionEditMode,
    OptionToolBar,
    WindowCascade,
    WindowTile,
    HelpContents,
    HelpAbout,
    Count // not a command: the number of them
};

enum class TMenu { File, Edit, EditSettings, Options, Window, Help, Count };

// A menu appears where its first command falls: a top menu on the menu bar, a submenu in its
// parent (after a separator when asked).
struct TMenuRow {
    TMenu id;
    const char* title;
    const char* objectName = nullptr; // what tests and help pages find it by
    std::optional<TMenu> parent = std::nullopt;
    bool separatorBefore = false;
    // The window menu: below its commands it lists the open MDI children, the active one
    // checked; choosing one activates it.
    bool listsWindows = false;
};

// When a command is enabled, besides its part and the rights. A row has a mode rule or a rights
// rule, never both.
enum class TWhen { Always, Editing, Running, WithWindows };

struct TCommandRow {
    TCommand id;
    const char* objectName; // what tests and help pages find the action by
    TMenu menu;
    const char* text;
    bool separatorBefore = false;
    const char* shortcut = nullptr;
    std::optional<QStyle::StandardPixmap> image = std::nullopt;
    int toolBarGroup = 0; // 0: not on the tool bar; separators divide the groups
    // The part the command needs; without it the command is disabled and says why.
    bool (*carried)(const TShellParts&) = nullptr;
    TWhen when = TWhen::Always;
    bool (*rights)(int32_t level) = nullptr;
    bool checkable = false;
    bool checked = false;
    bool hidden = false;
    void (TMainForm::*handler)() = nullptr;
};

std::span<const TMenuRow> MainMenus();
std::span<const TCommandRow> MainCommands();
const TCommandRow& CommandRow(TCommand id);

} // namespace kalvero
