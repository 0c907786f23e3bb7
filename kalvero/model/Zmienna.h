#pragma once
// TZmienna: the root of every object of a configuration. Gives each object its identity (kind
// code, id, serial), its flag word, name and description, an optional formula, a configuration
// text, its place in the tree (next sibling, parent) and the time stamp of its last value.
//
// Ownership: an object owns the chain of siblings behind it; a dictionary owns its first child
// and so its whole child chain. The parent link is never owning. Destroying an object destroys
// everything behind it in its chain; unlink an object first (RemoveSibling, RemoveChild) to
// destroy it alone.
//
// Texts (name, description, configuration text, formula) hold Windows-1250 bytes; the width
// limits count bytes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/expr/Program.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/NoValue.h"

namespace platform {
class ByteWriter;
class ByteReader;
} // namespace platform

namespace kalvero {

class TSlownik;

// Sizes of the fixed text fields, terminating zero included.
inline constexpr int kNameSize = 20;
inline constexpr int kDescriptionSize = 40;

class TZmienna {
public:
    // Kind 0, id 0, flags zfDefault, a new serial, empty texts, no links, time stamp 0.
    TZmienna();
    // The name is copied whole up to 19 bytes; the description as SetDescription does.
    TZmienna(const char* name, const char* description, int32_t kind);
    // The copy that Clone makes: identity, texts, parent and time stamp; a duplicate of the
    // formula; a new serial; no next sibling.
    TZmienna(const TZmienna& other);
    TZmienna& operator=(const TZmienna&) = delete;

    // The virtual operations keep their historical order (slot numbers in the comments): the
    // drivers and the system tree override them by these names.

    /* 0 */ virtual ~TZmienna();
    /* 1 */ virtual TZmienna* FirstChild(int which = 0);
    // Links obj between this object and its successor; on the last object of a chain obj
    // becomes the new last one. Returns 0.
    /* 2 */ virtual int InsertAfter(TZmienna* obj);
    /* 3 */ virtual int AddChild(TZmienna* obj);
    // Unlinks obj from the chain behind this object and destroys it (alone).
    /* 4 */ virtual void RemoveSibling(TZmienna* obj);
    /* 5 */ virtual void RemoveChild(TZmienna* obj);
    /* 6 */ virtual TZmienna* FindByType(int32_t code);
    /* 7 */ virtual TZmienna* FindById(int32_t id);
    // Resolves a path ("$D.V", "$V", "$X", "$X.V", "$D.this", with or without "$").
    // Mode 0: this object and the siblings behind it; 1: climbs through the parents;
    // 2: the text is one exact child name.
    /* 8 */ virtual TZmienna* FindByPath(std::string_view path, int mode);
    /* 9 */ virtual void SetName(const char* text);
    // Copies at most n bytes into buf and pads with zeros; no terminator when the name fills n.
    /* 10 */ virtual void GetName(char* buf, int n) const;
    /* 11 */ virtual void SetDescription(const char* text);
    /* 12 */ virtual void GetDescription(char* buf, int n) const;
    // Writes the object record head: kind code, head, names, configuration text.
    /* 13 */ virtual void SaveToStream(platform::ByteWriter& out);
    // Reads the head after the kind code (the container reads that). False on a failed or
    // absurd read; the fields read so far keep their new values.
    /* 14 */ virtual bool LoadFromStream(platform::ByteReader& in);
    /* 15 */ virtual uint32_t TestFlags(uint32_t mask) const;
    // on != 0 sets the bits of mask, 0 clears them; atomic, no bit of another writer is lost.
    /* 16 */ virtual void SetFlags(uint32_t mask, int on);
    // The value; with text given also its display text. The root class returns 0.0 and leaves
    // the text alone.
    /* 17 */ virtual double GetValue(std::string* text);
    // Numeric variables: the new raw value. Dictionaries and list objects: the current time;
    // 25 means a transaction is pending and the object keeps its turn.
    /* 18 */ virtual int Update(double arg);
    /* 19 */ virtual TZmienna* Clone() const;
    /* 20 */ virtual void DeleteFollowing();
    // Slot 21 was an unused reserve and is gone; the numbers after it keep their history.
    // The formula evaluator (defined with the evaluator). Evaluates text in the context of this
    // object into *out; returns where it stopped, or nullptr; failures set zfError.
    /* 22 */ virtual const char* Evaluate(const char* text, double* out, int level);
    // The object properties dialog. The GUI installs EditDialogHook; without it the result is 0.
    /* 23 */ virtual int EditDialog(void* owner);
    // get != 0: text := configuration text; get == 0: configuration text := text. Returns 0.
    /* 24 */ virtual int ConfigText(std::string& text, int get);

    // Not a slot: the part of FindByPath that one object of a chain does. Returns the result,
    // or nullptr with tryNext set when mode 0 goes on with the next sibling. FindByPath walks
    // the chain in a loop, so long chains do not deepen the stack.
    virtual TZmienna* FindHere(std::string_view path, int mode, bool& tryNext);

    // Non-virtual operations.
    TZmienna* Next() const { return next_; }
    TSlownik* Parent() const { return parent_; }
    const char* GetFormula() const { return hasFormula_ ? formula_.c_str() : nullptr; }
    // The compiled form of the formula (not compiled without a formula).
    const expr::Program& FormulaProgram() const { return program_; }
    // "$" + parent name + "." + name; false (text unchanged) without a parent.
    bool GetPath(std::string& text) const;
    // parent name + "_" + name; false (text unchanged) without a parent.
    bool GetItemName(std::string& text) const;
    // Stores the formula and test-evaluates it; returns the zfError bit (defined with the
    // evaluator).
    int SetFormula(const char* text);
    // Stores or clears the formula text without evaluating it (record readers, copies), and
    // compiles it. nullptr or an empty text leaves the object without a formula.
    void AssignFormula(const char* text);

    const char* Name() const { return name_; }
    const char* Description() const { return description_; }
    uint32_t Flags() const { return flags_.load(std::memory_order_relaxed); }
    void StoreFlags(uint32_t f) { flags_.store(f, std::memory_order_relaxed); }
    // The bits of mask become those of bits, in one atomic step; other bits are kept. Bits that
    // already stand as asked are not written again (an unchanged variable costs one load).
    void ReplaceFlags(uint32_t mask, uint32_t bits)
    {
        uint32_t old = flags_.load(std::memory_order_relaxed);
        if ((old & mask) == (bits & mask))
            return;
        while (!flags_.compare_exchange_weak(old, (old & ~mask) | (bits & mask),
                                             std::memory_order_relaxed))
        {
        }
    }
    double TimeStamp() const { return timeStamp_.load(std::memory_order_relaxed); }
    void SetTimeStamp(double t) { timeStamp_.store(t, std::memory_order_relaxed); }

    // Raw links, for containers that manage chains (the dictionaries, the system tree).
    // SetNextLink does not destroy what was linked before.
    void SetNextLink(TZmienna* next) { next_ = next; }
    void SetParent(TSlownik* parent) { parent_ = parent; }

    // Destroys obj and every object behind it in its chain, one after the other (no recursion
    // along the chain).
    static void DestroyChain(TZmienna* obj);

    // Installed by the GUI: shows the properties dialog for obj and returns its modal result.
    static std::function<int(TZmienna& obj, void* owner)> EditDialogHook;

    int32_t kind = 0;     // selects class and prototype; register data type for register variables
    int32_t id = 0;       // number within the dictionary; children are sorted by it
    int32_t serial = 0;   // from the program-wide counter; restored from records
    int16_t reserved = 0; // stored, no meaning

protected:
    // Width-limited copy into a fixed field: at most size-1 bytes remain, the rest zero.
    static void CopyField(char* field, int size, const char* text);

    char name_[kNameSize] = {};
    char description_[kDescriptionSize] = {};
    std::string formula_;
    bool hasFormula_ = false;
    expr::Program program_;
    std::string configText_;
    TZmienna* next_ = nullptr;  // owning
    TSlownik* parent_ = nullptr; // not owning

private:
    std::atomic<uint32_t> flags_{zfDefault};
    // The kRunStateFlags bits of the record this object was read from; written back instead of
    // the live ones.
    uint32_t readRunState_ = 0;
    std::atomic<double> timeStamp_{0.0};
};

// Serial numbers: a program-wide counter incremented by every construction.
int32_t NextSerial();

} // namespace kalvero
