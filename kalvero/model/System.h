#pragma once
// TSystem: the root of a configuration's object tree. Its children, the top-level objects,
// are the six fixed lists, device dictionaries, link, client and averages lists, kept in id
// order. It embeds the device-template catalogue and, at start-up, builds the program-wide
// prototype registry.
//
// The tree is built, cleared and edited in the GUI thread while polling is stopped; other
// threads only walk it and resolve paths.
#include <cstdint>
#include <string>
#include <string_view>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/TemplateCatalogue.h"
#include "platform/fileio/FileProblem.h"

namespace kalvero {

struct ValuesRestore;

class TSystem : public TSlownik {
public:
    // Named "System", kind 1; no top-level objects, an empty catalogue.
    TSystem();
    TSystem(const TSystem&) = delete;
    ~TSystem() override;

    // which != 0: the template catalogue; 0: the first top-level object (null when none).
    TZmienna* FirstChild(int which = 0) override;
    // Adds obj as a top-level object (ordered by id). 0 done, 1 without an object.
    int InsertAfter(TZmienna* obj) override;
    // Removes a top-level object when it carries zfUser; empties the update cursor.
    void RemoveSibling(TZmienna* obj) override;
    void RemoveChild(TZmienna* obj) override;
    // The registry prototype of the kind code; null for 0 and unknown codes.
    TZmienna* FindByType(int32_t code) override;
    // Mode 2: the top-level object of exactly that name. Other modes: resolved from the first
    // top-level object in mode 0 ("$D.V" walks the top-level objects for D, a text without a
    // point or with "X." looks only among the first top-level object's children).
    TZmienna* FindByPath(std::string_view path, int mode) override;
    TZmienna* FindHere(std::string_view path, int mode, bool& tryNext) override;
    // Updates the top-level objects from the update cursor on; stops and keeps the cursor at
    // an object that returns 25. Returns 0. (The scheduler polls through its own lists.)
    int Update(double now) override;
    // The slot of CreateVariables: NewProject.
    void CreateVariables() override;

    // Once at start-up: system name, catalogue texts, a new configuration, the prototype
    // registry (built once per program) and the catalogue's templates.
    void Init();
    // Deletes every top-level object; the catalogue stays.
    void Clear();
    // An empty configuration holding the six fixed lists (ids 0 to 5), counters -1, 6, 0, 0.
    void NewProject();
    // The first top-level object of that kind code; null when none.
    TZmienna* FindList(int32_t kindCode) const;
    // Every top-level dictionary and its children lose zfValid and zfChanged; communication
    // state 1, error count 0.
    void InvalidateAllValues();

    // Vavizoz.cfg and Exp.dat (ConfigFile.h; the port records are StoredPortRecords()).
    // The writers replace a file whole or leave it unchanged; false with the reason in *error
    // when the file could not be written. The readers return the codes of ConfigFile.h; with
    // "cannot open", *problem tells a missing file from one that is there but cannot be read;
    // *restore tells a damaged values file and what it did not restore.
    bool SaveConfig(const std::string& path, std::string* error = nullptr);
    int LoadConfig(const std::string& path, platform::FileProblem* problem = nullptr);
    bool SaveValues(const std::string& path, std::string* error = nullptr);
    int LoadValues(const std::string& path, platform::FileProblem* problem = nullptr,
                   ValuesRestore* restore = nullptr);

    TTemplateCatalogue& Catalogue() { return catalogue_; }

    // Kept for the version-769 configuration block; nothing else reads them.
    int32_t counters[4] = {-1, 6, 0, 0};

private:
    TZmienna* updateCursor_ = nullptr; // not owning
    TTemplateCatalogue catalogue_;
};

// The one system object of the program, constructed on first use.
TSystem& GlobalSystem();

} // namespace kalvero
