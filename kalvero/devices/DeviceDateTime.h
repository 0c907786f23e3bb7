#pragma once
// The date and time forms in which devices hold clock values, and their texts. Conversions that
// the devices define in the EST5EDT zone go through the fixed zone of platform/datetime, never
// through the process's TZ.
#include <string>

namespace kalvero {

// A count of seconds: the EST5EDT local time of (seconds - 3600 s), "yy/mm/dd hh:nn"; 0 gives an
// empty text, a value beyond the calendar "????".
std::string FormatDeviceDateTime(double seconds);
// A date over three registers: the year, month x 100 + day, hour x 100 + minute, shown
// "yyyy-mm-dd hh:nn". "????" when a part is out of its range.
std::string FormatThreeRegisterDate(int year, int monthDay, int hourMinute);
// A 32-bit count of seconds as hours, minutes and seconds, "%d:%02d:%02d".
std::string FormatHms(int seconds);
// Two bytes of one register: the high byte and then the low one, "%02d:%02d".
std::string FormatHhMm(int word);
// "hh:mm" (two whole numbers of at most 255, a colon between) as hh x 256 + mm; -1 otherwise.
int ParseHhMm(const char* text);

} // namespace kalvero
