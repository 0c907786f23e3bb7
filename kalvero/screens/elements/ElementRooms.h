#pragma once
// The element classes this program shows, each made in its own room, a folder below this one:
// its widget, its class table (what the screen file stores of it and how) and its page of the
// element dialog. A new element class adds its room and its one line in the list below.
#include "kalvero/screens/ElementClasses.h"

// One line per room: the function that makes its class table, in the order the program
// registered them. The list both declares the functions and fills kElementRooms, so that a
// class cannot be declared and left out.
#define KALVERO_ELEMENT_ROOMS(room) \
    room(GaugeClass)                \
    room(LabelClass)                \
    room(CLabelClass)               \
    room(TabSheetClass)             \
    room(PageControlClass)          \
    room(PanelClass)                \
    room(ImageClass)                \
    room(ImgButtonClass)            \
    room(ImgBoxClass)               \
    room(StringGridClass)           \
    room(ChartClass)                \
    room(LineSeriesClass)           \
    room(PointSeriesClass)          \
    room(SpeedButtonClass)          \
    room(TrackBarClass)             \
    room(WindowClass)

namespace kalvero {

#define KALVERO_DECLARE_ROOM(maker) ElementClass maker();
KALVERO_ELEMENT_ROOMS(KALVERO_DECLARE_ROOM)
#undef KALVERO_DECLARE_ROOM

#define KALVERO_LIST_ROOM(maker) maker,
inline constexpr ElementClass (*kElementRooms[])() = {KALVERO_ELEMENT_ROOMS(KALVERO_LIST_ROOM)};
#undef KALVERO_LIST_ROOM

} // namespace kalvero
