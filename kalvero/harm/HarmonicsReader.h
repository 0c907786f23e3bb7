#pragma once
// What the harmonics window shows, without widgets: the meters it offers and, for one meter and
// quantity, the lines of the value list and the bars of harmonics 2 to 25, read through the
// meter's ValueWithUnit (group x 100 reads a group from the device, group x 100 + i takes item i).
#include <string>
#include <vector>

namespace kalvero {

class TSlownik;
class TZmienna;

// The objects from `first` to the end of its list that measure harmonics, in list order.
std::vector<TSlownik*> OfferedMeters(TZmienna* first);

struct THarmonicBar {
    int harmonic;      // 2 to 25
    double value;
    std::string label; // the item's name (Windows-1250)
};

struct THarmonicsView {
    std::vector<std::string> lines; // "name = value", Windows-1250
    std::vector<THarmonicBar> bars;
};

// Quantity q (0 to 5: U1, U2, U3, I1, I2, I3) of a meter: its distortion line first; when the
// meter gives no distortion value nothing more; then each harmonic that has a value. A meter
// without harmonic groups gives nothing.
THarmonicsView ReadHarmonics(TSlownik& meter, int quantity);

} // namespace kalvero
