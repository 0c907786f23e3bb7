#pragma once
// Aggregation periods, value kinds and the report program's message texts; the report kinds are
// in ReportKinds.h.
#include <array>
#include <cstdint>
#include <string_view>

#include "common/archive/Archive.h"
#include "common/novalue/NoValue.h"
#include "raport/core/ReportKinds.h"

namespace raport {

using archive::TimeMs;

// Raport's no-value marker; the accumulators and the evaluator compare with it exactly.
inline constexpr double NoValue = novalue::kReport;

// The item index of ComboOkres, stored in templates; "10 s" was added after "12 h".
inline constexpr int kAggregationPeriodCount = 17;
inline constexpr std::array<std::string_view, kAggregationPeriodCount> kAggregationPeriodNames = {
    "wszystkie", "30 s", "1 min", "2 min", "5 min", "10 min", "15 min", "30 min", "1 h",
    "2 h",       "3 h",  "6 h",   "8 h",   "12 h",  "10 s",   "24 h",   "7 dni"};
// The interval of each period in milliseconds; 0 makes every time stamp its own interval.
inline constexpr std::array<TimeMs, kAggregationPeriodCount> kAggregationPeriodMs = {
    0,
    30'000,
    60'000,
    2 * 60'000,
    5 * 60'000,
    10 * 60'000,
    15 * 60'000,
    30 * 60'000,
    3'600'000,
    2 * 3'600'000,
    3 * 3'600'000,
    6 * 3'600'000,
    8 * 3'600'000,
    12 * 3'600'000,
    10'000,
    archive::kMsPerDay,
    7 * archive::kMsPerDay};

// Interval boundaries carry a tolerance of 1 ms: Gap = Interval + 1 ms, or 0 for interval 0.
inline constexpr TimeMs gapOf(TimeMs interval) { return interval > 0 ? interval + 1 : 0; }

// What a report row hands out: the index of its text in ComboWart (grid column 5).
enum TValueKind : int32_t {
    vkPierwsza = 0,
    vkOstatnia = 1,
    vkSrednia = 2,
    vkSuma = 3,
    vkRoznica = 4,
    vkMinimum = 5,
    vkMaksimum = 6,
    vkLicznikP = 7,
    vkLicznikT = 8,
    vkLicznikZ = 9,
    vkLicznikO = 10,
    vkLicznikTR = 11,
    vkZO = 12,
    vkNieSrednia = 13,
    vkPrzyrost = 14,
    vkExp = 15,
};
inline constexpr int kValueKindCount = 16;
// UTF-8 texts of ComboWart.
inline constexpr std::array<std::string_view, kValueKindCount> kValueKindNames = {
    "pierwsza", "ostatnia", "średnia",  "suma",     "różnica",   "minimum", "maksimum", "licznikP",
    "licznikT", "licznikZ", "licznikO", "licznikTR", "Z/O%", "!średnia", "przyrost", "exp"};

// Message texts (UTF-8) with their string table numbers.
namespace text {
inline constexpr std::string_view Informacja = "Informacja";                                 // 50013
inline constexpr std::string_view Blad = "Błąd";                                             // 50016
inline constexpr std::string_view AlarmFileFailed = "Nie można otworzyć pliku opisu zdarzeń.\r"; // 50015
inline constexpr std::string_view TempFileFailed = "Nie można otworzyć pliku tymczasowego.\r"; // 50017
inline constexpr std::string_view BadTimeRange = "Nieprawidłowe wartości przedziału czasu.";  // 50018
inline constexpr std::string_view NoVariables =
    "Brak definicji zmiennych.\rUzupełnij tabelę na zakładce 'Parametry raportu'."; // 50019
inline constexpr std::string_view RowErrors = "Błąd parametru w wierszu:\n";        // 50020
inline constexpr std::string_view TemplateErrorCaption = "Błąd w szablonie";        // 50021
inline constexpr std::string_view ProgressCaption =
    "Raport - Konwersja na plik tymczasowy  (ESC - Anuluj)";                    // 50022
inline constexpr std::string_view NoData = "Brak danych w podanym przedziale czasu."; // 50023
inline constexpr std::string_view FileExists = "Plik o tej nazwie już istnieje.";     // 50024, first line
inline constexpr std::string_view Replace = "Czy go zastąpić?";                      // 50024, last line
inline constexpr std::string_view Uwaga = "Uwaga";                                   // 50025
inline constexpr std::string_view BadChartA =
    "Niewłaściwy format danych w polach edycyjnych Wykres A."; // 50026
inline constexpr std::string_view CannotCreate = "Nie można utworzyć pliku."; // 50027
inline constexpr std::string_view Wykres = "Wykres";                          // 50033
inline constexpr std::string_view BadKind = " Wartość,";                      // 50069
inline constexpr std::string_view BadPeriod = ", Okres";                      // 50070
// Texts without a number in the original string table.
inline constexpr std::string_view Incomplete =
    "Generowanie raportu przerwano. Raport zawiera tylko dane odczytane do chwili przerwania.";
inline constexpr std::string_view TooManyRows = "Szablon N-tabeli może mieć najwyżej 255 zmiennych.";
inline constexpr std::string_view NoReader = "Ten typ raportu nie jest jeszcze obsługiwany.";
// The class library's conversion error, in Polish.
inline constexpr std::string_view NotAnInteger = "'%1' nie jest poprawną liczbą całkowitą";
} // namespace text

} // namespace raport
