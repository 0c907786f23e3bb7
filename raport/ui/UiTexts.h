#pragma once
// Texts of the report program's windows (UTF-8), with their string table numbers where the
// original table has them. Message texts of generation live in raport/core/ReportTypes.h.
#include <array>
#include <string_view>

namespace raport::ui::text {

inline constexpr std::string_view AppTitle = " Raport"; // the application title, leading blank
inline constexpr std::string_view HelpFile = "Raport.chm";
inline constexpr std::string_view IniFile = "RAPORT.INI";
inline constexpr std::string_view IniSection = "Raport";
inline constexpr std::string_view ReportProject = "DoveZaruzori.rav"; // 50076
inline constexpr std::string_view BuildDate = "Jul  7 2017";

// Headers of the report variable grid, columns 0 to 12 (50000 to 50011 from column 1 on).
inline constexpr std::array<std::string_view, 13> GridHeaders = {
    " ", "Id", "Nazwa", "Jednostka", "Opis", "Wartość", "Format danych", "Wykres", "Kolor", "Min", "Max", "A", "B"};

inline constexpr std::string_view ProgressStoredCaption = "Konwersja na plik tymczasowy  (ESC - Anuluj)";
inline constexpr std::string_view Uwaga = "Uwaga";           // 50025
inline constexpr std::string_view Blad = "Błąd";             // 50016
inline constexpr std::string_view Informacja = "Informacja"; // 50013
inline constexpr std::string_view NewTemplateQuestion =
    "Funkcja spowoduje wykasowanie wszystkich ustawień \n w bieżącym szablonie. Czy chcesz kontynuować?."; // 50032
inline constexpr std::string_view TemplateMissing = "Plik szablonu raportu nie istnieje\nNależy go utworzyć."; // 50047
inline constexpr std::string_view TreeMissing = "Utwórz drzewko raportów !";
inline constexpr std::string_view ModeReporting = "Generowanie raportów";   // 50043
inline constexpr std::string_view ModeConfiguration = "Konfiguracja raportów"; // 50041
inline constexpr std::string_view TemplateFilter = "szablon raportu (*.rap)";
inline constexpr std::string_view BadChartA = "Niewłaściwy format danych w polach edycyjnych Wykres A."; // 50026
inline constexpr std::string_view BadChartB = "Niewłaściwy format danych w polach edycyjnych Wykres B.";
inline constexpr std::string_view TemplateNotSaved = "Szablon pozostaje oznaczony jako zmieniony.";

// What a command whose window is not built yet says when it is used.
inline constexpr std::string_view NotAvailable = "Ta funkcja nie jest jeszcze dostępna w tej wersji programu.";
inline constexpr std::string_view TreeNotAvailable =
    "Drzewko raportów (plik raport.drz) nie jest jeszcze obsługiwane w tej wersji programu.";

inline constexpr std::array<std::string_view, 18> XAxisSteps = {
    "1 s",    "5 s",    "10 s",   "15 s",    "30 s",    "1 min",   "5 min",   "10 min",  "15 min",
    "30 min", "1 godz", "2 godz", "6 godz", "12 godz", "1 dzien", "2 dzien", "3 dzien", "1 tydzien"};

inline constexpr std::array<std::string_view, 10> SeriesStyles = {
    "A-liniowy", "A-schodkowy", "A-słupkowy", "A-powierzchniowy", "A-punktowy",
    "B-liniowy", "B-schodkowy", "B-słupkowy", "B-powierzchniowy", "B-punktowy"};

// SeriesColors as Windows colour values (0x00BBGGRR), by index, with the class library's names.
inline constexpr std::array<unsigned, 16> SeriesColors = {
    0, 128, 32768, 32896, 8388608, 8388736, 8421376, 8421504,
    12632256, 255, 65280, 65535, 16711680, 16711935, 16776960, 16777215};
inline constexpr std::array<std::string_view, 16> ColorNames = {
    "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
    "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"};

// The report tree, the node and group dialogs and the folder browser.
inline constexpr std::string_view AskDeleteGroup = "Czy usunąć grupę raportów %1?"; // 50044
inline constexpr std::string_view AskDeleteReport = "Czy usunąć raport %1?";       // 50045
inline constexpr std::string_view AskSaveTemplate = "Szablon %1 został zmieniony. Czy zapisać zmiany?"; // 50042
inline constexpr std::string_view ModeTemplate = "Edycja szablonu raportu"; // 50046
inline constexpr std::string_view MemoFile = "Nazwa pliku:   ";      // 50048
inline constexpr std::string_view MemoData = "Katalog danych:  ";    // 50049
inline constexpr std::string_view ChooseConfigDir = "Wybierz katalog konfiguracji"; // 50031
inline constexpr std::string_view ChooseDataDir = "Wybierz katalog danych raportu"; // 50062
inline constexpr std::string_view GroupNameMissing = "Wpisz nazwę grupy raportów"; // 50061
inline constexpr std::string_view FieldsMissing = "Wszystkie pola muszą być wypełnione."; // 50063
inline constexpr std::string_view FileNotUnique =
    "Nazwa pliku raportu musi być unikalna\nInny raport bazuje na wskazanym pliku!."; // 50064
inline constexpr std::string_view ImportNameMissing = "Musi być podana nazwa pliku docelowego!"; // 50065
inline constexpr std::string_view ImportSourceMissing = "Źródłowy plik nie istnieje!"; // 50066
inline constexpr std::string_view ImportTitle = "Wybierz plik szablonu do importu";
inline constexpr std::string_view ImportFailed = "Nie można skopiować pliku szablonu:"; // followed by the paths
inline constexpr std::string_view TreeWriteFailed = "Nie można zapisać drzewka raportów:"; // followed by the path
// Files read at start-up that stand there but cannot be used: named with what is wrong, and
// left as they are until the user saves.
inline constexpr std::string_view TreeReadFailed = "Nie można odczytać drzewka raportów:"; // followed by the path and why
inline constexpr std::string_view TreeKeptUntilSaved = "Plik pozostaje bez zmian, dopóki drzewko nie zostanie zapisane.";
inline constexpr std::string_view IniReadFailed = "Nie można odczytać ustawień programu Raport:"; // followed by the path and why
inline constexpr std::string_view IniDefaultsUsed = "Użyto ustawień domyślnych; plik pozostaje bez zmian.";
inline constexpr std::string_view IniWriteFailed = "Nie można zapisać ustawień programu Raport:"; // followed by the path and why
inline constexpr std::string_view IniKeptAsItWas = "Plik pozostaje bez zmian; wybór obowiązuje do końca pracy programu.";
inline constexpr std::string_view IniValueRefused = "tej wartości nie można zapisać w pliku ustawień";
inline constexpr std::string_view ConfigDirMissing = "Nie ma katalogu konfiguracji raportów podanego w pliku"; // the file, then the folder
inline constexpr std::string_view ValueTooLong = "Tekst jest za długi: plik drzewka raportów przechowuje najwyżej 253 znaki.";
inline constexpr std::string_view VariableTableMissing = "Nie można otworzyć pliku opisu zmiennych."; // 50028
inline constexpr std::string_view ValueKindLast = "ostatnia";  // 50077
inline constexpr std::string_view SeriesStyleFirst = "A-liniowy"; // 50078
inline constexpr std::string_view DefaultFormat = "###0.###";

} // namespace raport::ui::text
