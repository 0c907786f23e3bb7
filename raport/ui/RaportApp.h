#pragma once
// The start of the report program: the windows and the data module in the order the program
// creates them (main window, data module, progress window), the main window told of the others,
// and the message loop.
#include <memory>

#include "raport/ui/UiServices.h"

namespace raport::ui {

class TOknoGl;
class TDM;
class TDlgWykonuje;
class TDlgAbout;

struct RaportWindows {
    std::unique_ptr<TOknoGl> main;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDlgWykonuje> progress;
    TDlgAbout* about = nullptr; // owned by the main window

    RaportWindows();
    RaportWindows(RaportWindows&&) noexcept;
    RaportWindows& operator=(RaportWindows&&) noexcept;
    ~RaportWindows(); // frees them in the reverse order
};

// Creates the main window (its constructor reads "RAPORT.INI" and the report tree before the data
// module exists), then the data module, the progress window and the about box.
RaportWindows createRaportWindows(const RaportServices& services);

// The program: application title and help file, the windows, the message loop. An exception
// that escapes the start is shown and ends the program.
int runRaport(int argc, char** argv);

} // namespace raport::ui
