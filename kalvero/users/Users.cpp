/*
 * Keeps the program's user list: fixed-size records holding a name and a salted PBKDF2 password
 * hash, loaded from and saved to a file whose bytes are XOR-scrambled with a key. Decode
 * descrambles the file, checks its header and each record, hashes clear-text passwords from older
 * files and swaps the new list in under the unique lock. A missing or damaged file becomes a
 * single ADMIN. Readers take the shared lock and writers the unique one, and slow hashing runs
 * outside the lock. Each load replaces the records, so the logged-in user is found again by name.
 */
#include "kalvero/users/Users.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>

#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"

namespace kalvero {

namespace {

std::string_view FieldText(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a field with no terminator still gives a bounded view.
    return std::string_view(field, strnlen(field, size));
}

void PutField(char* field, size_t size, std::string_view text)
{
    // Zero-filling first leaves no stale bytes behind the text, because the whole field is written
    // to the file.
    std::memset(field, 0, size);
    // At most size - 1 bytes are copied, so the last byte always stays a terminator.
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

QByteArray Bytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A file record with both texts cut to their fields, so no later read runs past them.
TUser ReadRecord(platform::ByteReader& in, bool& ok)
{
    TUser u;
    ok = in.bytes(u.name, sizeof u.name) && in.bytes(u.password, sizeof u.password) &&
         in.i32(u.level) && in.i32(u.flags);
    u.name[kUserNameSize - 1] = 0;
    u.password[kUserPasswordSize - 1] = 0;
    return u;
}

// Control characters, and the bytes Windows-1250 gives no character: nothing the dialog lets
// anyone type.
bool HasControl(std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98)
            return true;
    }
    return false;
}

// Whether a record holds only what a save can have written. A stored password is a hash, or
// clear text of an older program, which is never of the hash's length with its mark.
bool PlausibleRecord(const TUser& u)
{
    const std::string_view pw = u.Password();
    return IsKnownLevel(u.level) && !u.Name().empty() && !HasControl(u.Name()) && !HasControl(pw) &&
           !(pw.size() == kPasswordHashLength && pw[0] == kPasswordHashMark && !IsPasswordHash(pw));
}

} // namespace

std::string_view TUser::Name() const { return FieldText(name, sizeof name); }
std::string_view TUser::Password() const { return FieldText(password, sizeof password); }

bool TUser::SetName(std::string_view cp1250)
{
    // One byte is kept for the terminator, and an embedded null would cut the name short when read
    // back.
    if (cp1250.size() >= sizeof name || cp1250.find('\0') != std::string_view::npos)
        return false;
    PutField(name, sizeof name, cp1250);
    return true;
}

void TUser::SetPassword(std::string_view clear)
{
    // The name is the salt, so the name must be set before the password; renaming a user leaves
    // the old hash unmatched. An empty text stores an empty field, and FindUser and Authenticate
    // accept any password for it.
    PutField(password, sizeof password, clear.empty() ? std::string() : PasswordHash(Name(), clear));
}

std::vector<uint8_t> DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                                        int iterations, int length)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, Bytes(password), Bytes(salt), iterations, quint64(length));
    return std::vector<uint8_t>(key.begin(), key.end());
}

std::string PasswordHash(std::string_view name, std::string_view password)
{
    const std::vector<uint8_t> key = DerivePbkdf2Sha256(password, name, kPasswordIterations, 13);
    // 13 bytes give 18 Base64 digits; the last one carries 2 bits.
    std::string out(1, kPasswordHashMark);
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : key) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kBase64[(acc >> bits) & 63]);
        }
    }
    if (bits > 0)
        out.push_back(kBase64[(acc << (6 - bits)) & 63]);
    return out;
}

bool IsPasswordHash(std::string_view stored)
{
    if (stored.size() != kPasswordHashLength || stored[0] != kPasswordHashMark)
        return false;
    for (char c : stored.substr(1))
        if (!std::strchr(kBase64, c) || c == 0)
            return false;
    // The last digit holds 2 bits of key and 4 zero bits.
    const char* last = std::strchr(kBase64, stored.back());
    // The digit's index must have its low 4 bits zero, as PasswordHash leaves them.
    return ((last - kBase64) & 15) == 0;
}

ScrambleKey DefaultScrambleKey()
{
    // The program's own key; Kalvero.ini may name another (see ParseScrambleKey).
    return {0x4B, 0x61, 0x6C, 0x76, 0x2D, 0x73, 0x65, 0x63, 0x75, 0x72,
            0x65, 0x2E, 0x7A, 0x7A, 0x7A, 0x17, 0x5A};
}

std::optional<ScrambleKey> ParseScrambleKey(std::string_view hex)
{
    // Two hex digits per key byte, high digit first: "0a" gives 10, and any other character
    // rejects the whole key.
    if (hex.size() != 34)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    ScrambleKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}

void Scramble(std::span<uint8_t> bytes, const ScrambleKey& key)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= static_cast<uint8_t>(key[i % key.size()] | 0x80);
}

TUsersList::TUsersList(const ScrambleKey& key) : key_(key) {}

TUsersList::~TUsersList() = default;

TUser* TUsersList::FindUser(std::string_view name, std::string_view password)
{
    // The slow hash is computed outside the lock and only when a user of that name has a
    // password; the list is walked again under the lock, in order.
    bool needHash = false;
    {
        std::shared_lock lock(mutex_);
        for (const auto& u : users_)
            if (u->Name() == name && !u->Password().empty())
                needHash = true;
    }
    const std::string hash = needHash ? PasswordHash(name, password) : std::string();
    std::shared_lock lock(mutex_);
    for (const auto& u : users_)
        if (u->Name() == name && (u->Password().empty() || u->Password() == hash))
            return u.get();
    return nullptr;
}

std::optional<TUser> TUsersList::Authenticate(std::string_view name, std::string_view password) const
{
    // Unlike FindUser, this always hashes, and the result is a copy of the record.
    const std::string hash = PasswordHash(name, password);
    std::shared_lock lock(mutex_);
    for (const auto& u : users_)
        if (u->Name() == name && (u->Password().empty() || u->Password() == hash))
            return *u;
    return std::nullopt;
}

bool TUsersList::AddUnique(std::unique_ptr<TUser> record)
{
    if (!record)
        return false;
    std::unique_lock lock(mutex_);
    for (const auto& u : users_)
        if (u->Name() == record->Name())
            return true;
    users_.push_back(std::move(record));
    return false;
}

bool TUsersList::Remove(TUser* user)
{
    // The logged-in user and protected users are never removed; a pointer not in the list gives
    // false.
    if (!user || user == loggedIn_ || user->Protected())
        return false;
    std::unique_lock lock(mutex_);
    auto it = std::find_if(users_.begin(), users_.end(), [&](const auto& u) { return u.get() == user; });
    if (it == users_.end())
        return false;
    users_.erase(it);
    return true;
}

void TUsersList::Clear()
{
    std::unique_lock lock(mutex_);
    users_.clear();
    loggedIn_ = nullptr;
}

void TUsersList::SetPassword(TUser& user, std::string_view clear)
{
    // Hash first: the lock is held only for the copy.
    TUser changed = user;
    changed.SetPassword(clear);
    std::unique_lock lock(mutex_);
    std::memcpy(user.password, changed.password, sizeof user.password);
}

void TUsersList::SetLevel(TUser& user, int32_t level)
{
    std::unique_lock lock(mutex_);
    user.level = level;
}

void TUsersList::AddFallbackAdmin(int32_t level)
{
    // Takes no lock: Decode and LoadFromFile call it while holding the unique lock.
    auto admin = std::make_unique<TUser>();
    admin->SetName("ADMIN");
    admin->level = level;
    admin->flags = kUserProtected;
    users_.push_back(std::move(admin));
}

UsersFileResult TUsersList::Decode(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> plain(bytes.begin(), bytes.end());
    Scramble(plain, key_);

    // Read into a new list first; the records' clear-text passwords are hashed here, outside
    // the lock.
    std::vector<std::unique_ptr<TUser>> read;
    UsersFileResult result = UsersFileResult::BadTag;
    bool badValues = false;
    uint32_t reserved = 0;
    std::optional<int32_t> defaultLevel;
    platform::ByteReader in(plain.data(), plain.size());
    uint32_t tag = 0, count = 0, level = 0;
    // Result so far: BadTag until the tag matches, then Truncated until every counted record and
    // the header have been read.
    if (in.u32(tag) && tag == kUsersFileTag) {
        result = UsersFileResult::Truncated;
        if (in.u32(count) && in.u32(reserved) && in.u32(level)) {
            defaultLevel = static_cast<int32_t>(level);
            badValues = *defaultLevel < 0 || *defaultLevel > kLevelFull;
            uint32_t n = 0;
            for (; n < count; ++n) {
                bool ok = false;
                TUser u = ReadRecord(in, ok);
                if (!ok)
                    break;
                // An implausible record is skipped but spoils the load. With count 3 and a bad
                // second record, n still reaches 3, the result is BadValues, and all records are
                // dropped below.
                if (!PlausibleRecord(u)) {
                    badValues = true;
                    continue;
                }
                // Clear-text passwords from an older file are hashed with the record's own name as
                // salt.
                if (!u.Password().empty() && !IsPasswordHash(u.Password()))
                    u.SetPassword(std::string(u.Password()));
                read.push_back(std::make_unique<TUser>(u));
            }
            if (n == count)
                result = badValues || in.pos() != in.size() ? UsersFileResult::BadValues : UsersFileResult::Read;
        } else {
            reserved = 0;
        }
    }
    if (result != UsersFileResult::Read) {
        // Whatever was read of a damaged file cannot be trusted: as for a missing file.
        read.clear();
        reserved = 0;
        defaultLevel.reset();
    }

    std::unique_lock lock(mutex_);
    const std::string loggedName = loggedIn_ ? std::string(loggedIn_->Name()) : std::string();
    const bool wasLoggedIn = loggedIn_ != nullptr;
    users_ = std::move(read);
    reserved_ = reserved;
    // On a failed load the default level set earlier is kept.
    if (defaultLevel)
        defaultLevel_ = *defaultLevel;
    // A damaged file gives an ADMIN at full level; a valid file with no records gives one at the
    // fallback level.
    if (result != UsersFileResult::Read)
        AddFallbackAdmin(kLevelFull);
    else if (users_.empty())
        AddFallbackAdmin(kLevelFallbackAdmin);
    loggedIn_ = nullptr;
    // The old records are gone, so the pointer is found again by name; if no user has that name,
    // no one stays logged in.
    if (wasLoggedIn)
        for (const auto& u : users_)
            if (u->Name() == loggedName) {
                loggedIn_ = u.get();
                break;
            }
    return result;
}

UsersFileResult TUsersList::LoadFromFile(const std::string& path)
{
    // A link loop, a link to nothing or a folder in place of the file is no missing file: the
    // fallback is the same, but the program says why.
    platform::FileContent file = platform::readFileOrProblem(path);
    loadProblem_ = file.problem;
    // Any file problem empties the list to a full-level ADMIN, as for a damaged file, but keeps
    // the default level.
    if (file.problem != platform::FileProblem::None) {
        std::unique_lock lock(mutex_);
        users_.clear();
        loggedIn_ = nullptr;
        reserved_ = 0;
        AddFallbackAdmin(kLevelFull);
        return file.problem == platform::FileProblem::Missing ? UsersFileResult::Missing
                                                              : UsersFileResult::Unreadable;
    }
    return Decode(file.bytes);
}

std::vector<uint8_t> TUsersList::Encode() const
{
    std::shared_lock lock(mutex_);
    // An empty list encodes to nothing, and SaveToFile then writes no file and reports success.
    if (users_.empty())
        return {};
    platform::ByteWriter out;
    out.u32(kUsersFileTag);
    out.u32(static_cast<uint32_t>(users_.size()));
    out.u32(reserved_);
    out.u32(static_cast<uint32_t>(defaultLevel_));
    for (const auto& u : users_)
        out.bytes(u.get(), sizeof(TUser));
    std::vector<uint8_t> bytes = std::move(out.data());
    Scramble(bytes, key_);
    return bytes;
}

bool TUsersList::SaveToFile(const std::string& path, std::string* error) const
{
    const std::vector<uint8_t> bytes = Encode();
    if (bytes.empty())
        return true;
    return platform::writeFileAtomic(path, bytes, error);
}

size_t TUsersList::Count() const
{
    std::shared_lock lock(mutex_);
    return users_.size();
}

TUser* TUsersList::At(size_t index)
{
    std::shared_lock lock(mutex_);
    return index < users_.size() ? users_[index].get() : nullptr;
}

} // namespace kalvero
