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
// The class library's conversion error, shown by the message loop.
inline constexpr std::string_view NotAnInteger = "'%1' is not a valid integer value";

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

} // namespace raport::ui::text
