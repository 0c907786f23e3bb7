#pragma once
// "Pomoc" and F1 of the windows and dialogs ask for a help topic by number here; the help part
// answers while the program runs (kalvero/app/HelpPart.h). Topic 0 is the contents.
#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

namespace kalvero {

// The topics of the windows whose pages have no number elsewhere (the dialogs carry theirs).
inline constexpr int kHelpAlarmWindow = 140;  // "Lista alarmów"
inline constexpr int kHelpTableWindow = 141;  // "Tabela"
inline constexpr int kHelpTrendWindow = 142;  // "Wykresy"
inline constexpr int kHelpEventsWindow = 143; // "Zdarzenia"
inline constexpr int kHelpUsersDialog = 144;  // "Użytkownicy"
inline constexpr int kHelpAboutBox = 145;     // "O programie"
inline constexpr int kHelpWebSettings = 146;  // "Serwer www"

void SetHelpHandler(std::function<void(int topic)> handler);
bool HelpAvailable();
void ShowHelpTopic(int topic);

// A window's "Pomoc" and F1 ask for `topic`. The button or action stays enabled while there is
// help; without it (a dialog built alone, in a test) it is disabled and says why.
void SetWindowHelp(QWidget* window, int topic);
void EnableHelp(QAbstractButton* button);
void EnableHelp(QAction* action);

} // namespace kalvero
