#pragma once
// The start of the report program: the windows and the data module in the order the program
// creates them (main window, data module, progress window), the main window told of the others,
// and the message loop.
#include <functional>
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

struct RaportRun {
    // Called once from the message loop after the main window has been shown (a test drives the
    // program from here).
    std::function<void(TOknoGl&)> started;
};

// The program: application title and help file, the windows, the end signals, the message loop.
// An exception that escapes the start is shown and ends the program. Tests run the same program
// in a process of their own through it.
int runRaport(int argc, char** argv, const RaportRun& run = {});

} // namespace raport::ui
