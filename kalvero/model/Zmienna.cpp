/*
 * Implements the root object: serials, fixed-width name and description, the owning sibling chain,
 * path lookup, stream records and the formula text. Changes to the tree's shape or to a name
 * (DestroyChain, InsertAfter, RemoveSibling, SetName, LoadFromStream when it sets a name) raise
 * the tree generation so cached path resolutions are dropped. A record goes out as kind code, head
 * block, names block and configuration-text block; LoadFromStream reads the three blocks back in
 * that order after the container has read the kind code. The child operations and FindByType are
 * empty defaults here.
 */
#include "kalvero/model/Zmienna.h"

#include <cstring>

#include "kalvero/model/Formula.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/TreeGeneration.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

namespace {
// fetch_add gives each construction a distinct number in any thread; relaxed order orders no other
// memory.
std::atomic<int32_t> serialCounter{0};

// The head block: i32 id, u32 flags, i32 serial, i16 reserved.
constexpr uint16_t kHeadSize = 14;
// Bits above zfDateTime carry nothing; a stored word with any of them is taken by its low half.
constexpr uint32_t kKnownFlagBits = 0x1FFFF;
} // namespace

// fetch_add returns the old value, so the first object constructed gets serial 1.
int32_t NextSerial() { return serialCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

std::function<int(TZmienna&, void*)> TZmienna::EditDialogHook;

void TZmienna::CopyField(char* field, int size, const char* text)
{
    // strncpy semantics: pads with zeros; the last byte is forced to zero.
    std::strncpy(field, text ? text : "", static_cast<size_t>(size));
    field[size - 1] = 0;
}

TZmienna::TZmienna() : serial(NextSerial()) {}

TZmienna::TZmienna(const char* name, const char* description, int32_t kindCode)
    : kind(kindCode), serial(NextSerial())
{
    CopyField(name_, kNameSize, name);
    CopyField(description_, kDescriptionSize, description);
}

// next_ starts null so a clone owns no siblings of the original; parent_ is copied, so lookups
// that climb treat the clone as a member of the original's dictionary until it is relinked.
TZmienna::TZmienna(const TZmienna& o)
    : kind(o.kind), id(o.id), serial(NextSerial()), reserved(o.reserved), formula_(o.formula_),
      hasFormula_(o.hasFormula_), program_(o.program_), configText_(o.configText_), next_(nullptr), parent_(o.parent_),
      flags_(o.Flags()), readRunState_(o.readRunState_), timeStamp_(o.TimeStamp())
{
    std::memcpy(name_, o.name_, sizeof name_);
    std::memcpy(description_, o.description_, sizeof description_);
}

TZmienna::~TZmienna()
{
    // Unlinks before handing over, so destroying the head of a long chain runs one loop instead of
    // one nested destructor per sibling.
    if (next_) {
        TZmienna* rest = next_;
        next_ = nullptr;
        DestroyChain(rest);
    }
}

void TZmienna::DestroyChain(TZmienna* obj)
{
    if (!obj)
        return;
    // Unlink each element before deleting it, so no destructor recurses along the chain.
    while (obj) {
        TZmienna* next = obj->next_;
        obj->next_ = nullptr;
        delete obj;
        obj = next;
    }
    // Raised once per chain, after every deletion; a null chain returns above without raising it.
    BumpTreeGeneration();
}

TZmienna* TZmienna::FirstChild(int) { return nullptr; }

int TZmienna::InsertAfter(TZmienna* obj)
{
    if (!obj || obj == this)
        return 0;
    // obj is a single unlinked object; on the last object of a chain it becomes the new last.
    obj->next_ = next_;
    // obj joins this object's parent: inserting after any child of a dictionary makes obj a child
    // of that dictionary too.
    obj->parent_ = parent_;
    next_ = obj;
    BumpTreeGeneration();
    return 0;
}

int TZmienna::AddChild(TZmienna*) { return 0; }

void TZmienna::RemoveSibling(TZmienna* obj)
{
    if (!obj)
        return;
    // Searches only the objects behind this one; obj standing before this, or this itself, is
    // never found and nothing is deleted.
    for (TZmienna* prev = this; prev->next_; prev = prev->next_) {
        if (prev->next_ == obj) {
            prev->next_ = obj->next_;
            obj->next_ = nullptr;
            delete obj;
            BumpTreeGeneration();
            return;
        }
    }
}

void TZmienna::RemoveChild(TZmienna*) {}

TZmienna* TZmienna::FindByType(int32_t) { return nullptr; }

TZmienna* TZmienna::FindById(int32_t wanted) { return parent_ ? parent_->FindById(wanted) : nullptr; }

TZmienna* TZmienna::FindByPath(std::string_view path, int mode)
{
    // Example: mode 0 with "$B" over the chain A, B fails on A, then returns B; modes 1 and 2 end
    // after the first object whatever it answers.
    for (TZmienna* obj = this; obj;) {
        bool tryNext = false;
        if (TZmienna* found = obj->FindHere(path, mode, tryNext))
            return found;
        if (!tryNext || mode != 0)
            return nullptr;
        obj = obj->next_;
    }
    return nullptr;
}

TZmienna* TZmienna::FindHere(std::string_view path, int mode, bool& tryNext)
{
    std::string_view p = path;
    if (!p.empty() && p.front() == '$')
        p.remove_prefix(1);
    // Mode 2 skips this object's own name and "X" and goes straight to the parent.
    if (mode != 2 && (p == name_ || p == "X"))
        return this;
    if (mode != 0) {
        // The whole original path, "$" included, goes to the parent's FindByPath with the same
        // mode.
        if (parent_)
            return parent_->FindByPath(path, mode);
        return nullptr;
    }
    tryNext = true;
    return nullptr;
}

void TZmienna::SetName(const char* text)
{
    CopyField(name_, kNameSize, text);
    // Resolved paths are kept for one generation; a renamed object must not keep answering to
    // its old name.
    BumpTreeGeneration();
}

void TZmienna::GetName(char* buf, int n) const
{
    if (buf && n > 0)
        std::strncpy(buf, name_, static_cast<size_t>(n));
}

void TZmienna::SetDescription(const char* text) { CopyField(description_, kDescriptionSize, text); }

void TZmienna::GetDescription(char* buf, int n) const
{
    if (buf && n > 0)
        std::strncpy(buf, description_, static_cast<size_t>(n));
}

void TZmienna::SaveToStream(platform::ByteWriter& out)
{
    out.u32(static_cast<uint32_t>(kind));
    out.u16(kHeadSize);
    out.i32(id);
    // readRunState_ is 0 in an object built by the plain constructors, so its run-state bits are
    // saved clear whatever the live flags say.
    out.u32((Flags() & ~kRunStateFlags) | readRunState_);
    out.i32(serial);
    out.i16(reserved);

    // "%s\t%s": the fields are at most 19 and 39 bytes, so the block is at most 60.
    char names[kNameSize + kDescriptionSize];
    // With the caps of 19 and 39 bytes, a full name and description take 19 + 1 + 39 bytes and
    // stay within names.
    size_t nl = strnlen(name_, kNameSize - 1);
    size_t dl = strnlen(description_, kDescriptionSize - 1);
    std::memcpy(names, name_, nl);
    names[nl] = '\t';
    std::memcpy(names + nl + 1, description_, dl);
    record::WriteTextBlock(out, std::string_view(names, nl + 1 + dl), false);

    std::string text;
    ConfigText(text, 1);
    record::WriteTextBlock(out, text, true);
}

bool TZmienna::LoadFromStream(platform::ByteReader& in)
{
    std::span<const uint8_t> block;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, block))
        return false;
    uint32_t f = Flags();
    record::FieldTaker head(block);
    head.take(id);
    head.take(f);
    head.take(serial);
    head.take(reserved);
    // Example: a stored 0x20001 is above kKnownFlagBits and becomes 0x0001; 0x10001 is kept whole.
    if (f > kKnownFlagBits)
        f &= 0xFFFF;
    StoreFlags(f);
    readRunState_ = f & kRunStateFlags;

    if (!record::ReadBlock(in, record::kMaxNamesBlock, block))
        return false;
    std::string_view names = record::BlockText(block);
    // Without a tab the names block changes neither name nor description.
    if (size_t tab = names.find('\t'); tab != std::string_view::npos) {
        std::string_view n = names.substr(0, tab);
        std::string_view d = names.substr(tab + 1);
        // Fixed fields: keep what fits, zero the rest.
        std::memset(name_, 0, sizeof name_);
        std::memcpy(name_, n.data(), std::min<size_t>(n.size(), kNameSize - 1));
        BumpTreeGeneration(); // a new name, as SetName
        std::memset(description_, 0, sizeof description_);
        std::memcpy(description_, d.data(), std::min<size_t>(d.size(), kDescriptionSize - 1));
    }

    if (!record::ReadBlock(in, record::kMaxTextBlock, block))
        return false;
    // An empty text block leaves the configuration text and any state parsed from it untouched.
    if (!block.empty()) {
        std::string text(record::BlockText(block));
        ConfigText(text, 0);
    }
    return true;
}

uint32_t TZmienna::TestFlags(uint32_t mask) const { return Flags() & mask; }

void TZmienna::SetFlags(uint32_t mask, int on)
{
    if (on)
        flags_.fetch_or(mask, std::memory_order_relaxed);
    else
        flags_.fetch_and(~mask, std::memory_order_relaxed);
}

double TZmienna::GetValue(std::string*) { return 0.0; }

int TZmienna::Update(double) { return 0; }

TZmienna* TZmienna::Clone() const { return new TZmienna(*this); }

void TZmienna::DeleteFollowing()
{
    // Unlinking first makes this object the chain's end; the generation rises only when something
    // followed.
    TZmienna* rest = next_;
    next_ = nullptr;
    DestroyChain(rest);
}

int TZmienna::EditDialog(void* owner) { return EditDialogHook ? EditDialogHook(*this, owner) : 0; }

int TZmienna::ConfigText(std::string& text, int get)
{
    if (get)
        text = configText_;
    else
        configText_ = text;
    return 0;
}

bool TZmienna::GetPath(std::string& text) const
{
    // Only the parent's name is used: V in dictionary D gives "$D.V" whatever lies above D.
    if (!parent_)
        return false;
    text.assign("$");
    text.append(parent_->Name());
    text.push_back('.');
    text.append(name_);
    return true;
}

bool TZmienna::GetItemName(std::string& text) const
{
    if (!parent_)
        return false;
    text.assign(parent_->Name());
    text.push_back('_');
    text.append(name_);
    return true;
}

void TZmienna::AssignFormula(const char* text)
{
    // An empty text clears the compiled program too, so FormulaProgram never keeps one from an
    // earlier formula.
    if (text && *text) {
        formula_.assign(text);
        hasFormula_ = true;
        program_ = CompileFormula(*this, formula_.c_str());
    } else {
        formula_.clear();
        hasFormula_ = false;
        program_.clear();
    }
}

} // namespace kalvero
