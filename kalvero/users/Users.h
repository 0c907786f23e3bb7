#pragma once
// The users of Kalvero: a small list of named accounts, each with a level from 0 to 4, and the
// users file secure.zzz that holds them next to the program.
//
// secure.zzz, little-endian, scrambled as a whole (see Scramble):
//   u32 tag 20482, u32 count, u32 reserved word, u32 default level,
//   then count TUser records of 68 bytes in list order.
//
// Passwords never sit in the record in the clear: the password field holds PasswordHash()
// of the user's name and password, or nothing, which accepts any password. A file whose
// password fields hold clear text (written by an older program) is turned into hashes as it is
// read and written with hashes at the next save.
//
// Threads: the users dialog changes the list in the GUI thread; the web view authenticates
// from its server threads. Authenticate() copies under a shared lock and every change takes the
// lock exclusively, so a search never walks a list that is being changed. Record pointers
// (FindUser, At, LoggedIn) are for the GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio/FileProblem.h"

namespace kalvero {

inline constexpr uint32_t kUsersFileTag = 20482; // 0x5002
inline constexpr size_t kUsersHeaderSize = 16;
inline constexpr int kUserNameSize = 40;     // terminating zero included
inline constexpr int kUserPasswordSize = 20; // terminating zero included
inline constexpr int32_t kUserProtected = 1; // flags bit 0: cannot be deleted

// Levels. Tests compare "above n" except edit mode and the accounts page, which need exactly
// kLevelFull; the fallback administrator of a file without records gets kLevelFallbackAdmin,
// which passes every "above" test and neither exact one.
inline constexpr int32_t kLevelFull = 4;
inline constexpr int32_t kLevelFallbackAdmin = 40;

// One user, 68 bytes, the same in memory and in the file. Texts are Windows-1250 bytes,
// zero-terminated.
struct TUser {
    char name[kUserNameSize] = {};
    char password[kUserPasswordSize] = {}; // PasswordHash() text, or empty: any password
    int32_t level = 0;
    int32_t flags = 0;

    std::string_view Name() const;
    std::string_view Password() const;
    // False (and nothing changed) when the name does not fit 39 bytes.
    bool SetName(std::string_view cp1250);
    // Stores the hash of the clear password under the record's name; an empty password stores
    // nothing (any password then passes).
    void SetPassword(std::string_view clear);
    bool Protected() const { return (flags & kUserProtected) != 0; }
};
static_assert(sizeof(TUser) == 68, "TUser is a file record");

// --- Password hashing ------------------------------------------------------------------------

// PBKDF2 with HMAC-SHA-256 (RFC 8018); `length` bytes of derived key.
std::vector<uint8_t> DerivePbkdf2Sha256(std::string_view password, std::string_view salt,
                                        int iterations, int length);

// Iterations of the stored hashes: slow on purpose, about a tenth of a second per check.
inline constexpr int kPasswordIterations = 100000;
// The stored form: "#" and the first 13 bytes of PBKDF2-HMAC-SHA256(password, salt = the
// user's name) in Base64 without padding: 19 characters, the width of the password field.
inline constexpr char kPasswordHashMark = '#';
inline constexpr size_t kPasswordHashLength = 19;
std::string PasswordHash(std::string_view name, std::string_view password);
// Whether a stored field has the form PasswordHash() gives.
bool IsPasswordHash(std::string_view stored);

// --- Scrambling ------------------------------------------------------------------------------

using ScrambleKey = std::array<uint8_t, 17>;
// The key the program uses when Kalvero.ini names none.
ScrambleKey DefaultScrambleKey();
// 34 hexadecimal digits; nothing for any other text.
std::optional<ScrambleKey> ParseScrambleKey(std::string_view hex);
// Byte i is XORed with key[i % 17] | 0x80; applying it twice restores the bytes.
void Scramble(std::span<uint8_t> bytes, const ScrambleKey& key);

// --- The list ----------------------------------------------------------------------------------

// What LoadFromFile found. A damaged file (see IsDamaged) is never used as it stands: its
// users are dropped for the fallback of a missing file (the protected ADMIN of level 4, any
// password, the default level kept), so that a damaged record can neither lock a user out
// unnoticed nor hand anybody rights. Reading never rewrites the file; the program reports a
// damaged one and leaves it until an administrator saves the accounts.
enum class UsersFileResult {
    Read,        // the right tag and every record the count promised (with none: ADMIN of level 40)
    Missing,     // no file: the protected ADMIN of level 4
    Unreadable,  // damaged: something is there that cannot be read (a link loop, a link to
                 // nothing, a folder, no permission: see LoadProblem)
    BadTag,      // damaged: wrong tag, or not even a tag
    Truncated,   // damaged: right tag, the header cut or fewer complete records than the count
    BadValues,   // damaged: every record there, but a value no save writes: a level outside the
                 // known ones (the default level outside 0 to 4), an empty name, a control
                 // character in a name or password, a password of the stored form's length and
                 // mark that is no stored form, or bytes after the last record
};

inline bool IsDamaged(UsersFileResult r)
{
    return r != UsersFileResult::Read && r != UsersFileResult::Missing;
}

// The levels a record can hold: 0 to 4, and the fallback administrator's 40 (which the program
// itself may save with a password change).
inline bool IsKnownLevel(int32_t level) { return (level >= 0 && level <= 4) || level == 40; }

class TUsersList {
public:
    explicit TUsersList(const ScrambleKey& key = DefaultScrambleKey());
    ~TUsersList();
    TUsersList(const TUsersList&) = delete;
    TUsersList& operator=(const TUsersList&) = delete;

    // The first user, in list order, whose name equals `name` byte for byte and whose stored
    // password is empty or is the hash of `password`. Null when none. GUI thread.
    TUser* FindUser(std::string_view name, std::string_view password);
    // FindUser for any thread: a copy of the user found.
    std::optional<TUser> Authenticate(std::string_view name, std::string_view password) const;

    // True when a user of the record's name exists (the record is then dropped); otherwise the
    // record is appended and the result is false.
    bool AddUnique(std::unique_ptr<TUser> record);
    // Removes and frees a user unless it is the logged-in user or protected. True when removed.
    bool Remove(TUser* user);
    // Frees every record; nobody is logged in afterwards.
    void Clear();
    // Replaces the password of a user of this list (see TUser::SetPassword).
    void SetPassword(TUser& user, std::string_view clear);
    void SetLevel(TUser& user, int32_t level);

    // Replaces the list by the file's users (see UsersFileResult). The default level keeps its
    // value unless the file gives one; the reserved word becomes 0 or the file's. A logged-in
    // user stays logged in when a user of that name is read again.
    UsersFileResult LoadFromFile(const std::string& path);
    // Why the last LoadFromFile could not read the file (Missing: there was none); None after
    // a read.
    platform::FileProblem LoadProblem() const { return loadProblem_; }
    // Replaces the file (written whole or not at all). An empty list writes nothing and
    // returns true. False with the reason in *error when the file could not be written.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;
    // The file's bytes as SaveToFile writes them (empty for an empty list).
    std::vector<uint8_t> Encode() const;
    // Reads bytes as LoadFromFile reads a file's content.
    UsersFileResult Decode(std::span<const uint8_t> bytes);

    size_t Count() const;
    TUser* At(size_t index);

    TUser* LoggedIn() const { return loggedIn_; }
    // Null logs out. The user must belong to this list.
    void SetLoggedIn(TUser* user) { loggedIn_ = user; }
    int32_t DefaultLevel() const { return defaultLevel_; }
    void SetDefaultLevel(int32_t level) { defaultLevel_ = level; }
    uint32_t Reserved() const { return reserved_; }
    // The logged-in user's level, or the default level when nobody is logged in.
    int32_t EffectiveLevel() const { return loggedIn_ ? loggedIn_->level : defaultLevel_; }

    const ScrambleKey& Key() const { return key_; }

private:
    void AddFallbackAdmin(int32_t level);

    ScrambleKey key_;
    mutable std::shared_mutex mutex_;
    std::vector<std::unique_ptr<TUser>> users_;
    TUser* loggedIn_ = nullptr;
    int32_t defaultLevel_ = 0;
    uint32_t reserved_ = 0;
    platform::FileProblem loadProblem_ = platform::FileProblem::None;
};

// The effective-level tests of the program.
inline bool MayClose(int32_t level) { return level > 1; }
inline bool MayOpenConfig(int32_t level) { return level > 1; }
inline bool MayProgramDevices(int32_t level) { return level > 2; }
inline bool MaySetPorts(int32_t level) { return level > 3; }
inline bool MayEdit(int32_t level) { return level == kLevelFull; }
inline bool MayManageAccounts(int32_t level) { return level == kLevelFull; }

} // namespace kalvero
