#pragma once
// The element classes this program shows, each made in its own room, a folder below this one:
// its widget, its class table (what the screen file stores of it and how) and its page of the
// element dialog. A new element class adds its room and its line in each list below.
#include "kalvero/screens/ElementClasses.h"

namespace kalvero {

ElementClass GaugeClass();
ElementClass LabelClass();
ElementClass CLabelClass();
ElementClass TabSheetClass();
ElementClass PageControlClass();
ElementClass PanelClass();
ElementClass ImageClass();
ElementClass ImgButtonClass();
ElementClass ImgBoxClass();
ElementClass StringGridClass();
ElementClass ChartClass();
ElementClass LineSeriesClass();
ElementClass PointSeriesClass();
ElementClass SpeedButtonClass();
ElementClass TrackBarClass();
ElementClass WindowClass();

// In the order the program registered them.
inline constexpr ElementClass (*kElementRooms[])() = {
    GaugeClass,    LabelClass,      CLabelClass, TabSheetClass,    PageControlClass, PanelClass,
    ImageClass,    ImgButtonClass,  ImgBoxClass, StringGridClass,  ChartClass,       LineSeriesClass,
    PointSeriesClass, SpeedButtonClass, TrackBarClass, WindowClass,
};

} // namespace kalvero
