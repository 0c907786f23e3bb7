#pragma once
// The program as main() runs it: the ports, the parts, the main window with its about box and
// users dialog, the end signals and the event loop, and the end in their order. Tests run the
// same program inside their own process through it.
#include <functional>

#include <QString>

namespace kalvero {

class TDialogRunner;
class TFolderChooser;
class TMainForm;
class TMessageService;
class TProgramParts;

struct TProgramRun {
    // Kalvero.ini, secure.zzz, Events, Grafika and the report program; empty: the executable's
    // folder.
    QString programFolder;
    // Called once from the event loop after the main window has been shown (a test drives the
    // program from here).
    std::function<void(TMainForm&, TProgramParts&)> started;
    // The main window's message boxes and modal dialogs; null: the real ones.
    TMessageService* messages = nullptr;
    TDialogRunner* dialogs = nullptr;
    // The configuration folder chooser of "Otwórz...", "Nowy..." and "Zapisz jako..."; null:
    // the real one.
    TFolderChooser* folders = nullptr;
};

// Runs the program until its main window closes, whatever other windows (the alarm window,
// the alarm pop-up, the help viewer) are still open; then the main window's end (ports closed,
// "Koniec programu" logged, tables closed) and the parts' end run. Needs a QApplication and
// returns the event loop's result. Throws what building the program throws.
int RunProgram(const TProgramRun& run);

} // namespace kalvero
