// The users list, the users file secure.zzz and the stored password form.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kalvero/users/Users.h"
#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FileBlockers.h"

namespace kalvero {
namespace {

using test::TempFolder;

// A users file built field by field, independently of TUsersList::Encode.
struct FileUser {
    // PlainFile copies this into a 40-byte zero-filled field, so a name of up to 39 bytes keeps a
    // terminator and a longer one is cut at 40 bytes with none.
    std::string name;     // Windows-1250
    // Copied into a 20-byte zero-filled field, so a 19-character stored hash fits with one zero
    // byte behind it; a longer text is cut at 20 bytes.
    std::string password; // the field's bytes as stored
    // Written through a cast to uint32_t, so a negative level keeps its two's-complement bit
    // pattern in the file.
    int32_t level;
    int32_t flags;
};

// Appends v least significant byte first, so 0x5003 becomes the bytes 03 50 00 00.
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds the unscrambled file: a 16-byte header of four little-endian words, then 68 bytes per
// user (40 name, 20 password, 4 level, 4 flags). count is written as given and never checked
// against users.size(), so a test can make the header promise more or fewer records than follow.
std::vector<uint8_t> PlainFile(uint32_t tag, uint32_t count, uint32_t reserved, uint32_t defaultLevel,
                               const std::vector<FileUser>& users)
{
    std::vector<uint8_t> b;
    PutU32(b, tag);
    PutU32(b, count);
    PutU32(b, reserved);
    PutU32(b, defaultLevel);
    for (const FileUser& u : users) {
        // Fresh zero-filled buffers for each record, so whatever a text leaves unused is zero.
        std::vector<uint8_t> name(40, 0), pw(20, 0);
        std::memcpy(name.data(), u.name.data(), std::min<size_t>(u.name.size(), 40));
        std::memcpy(pw.data(), u.password.data(), std::min<size_t>(u.password.size(), 20));
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), pw.begin(), pw.end());
        PutU32(b, static_cast<uint32_t>(u.level));
        PutU32(b, static_cast<uint32_t>(u.flags));
    }
    return b;
}

// XORs byte i with key byte i % 17 with its top bit forced on, as the Scramble test expects of
// Scramble. Applying it twice gives back the input, so the same call both scrambles and
// unscrambles.
std::vector<uint8_t> Scrambled(std::vector<uint8_t> b, const ScrambleKey& key = DefaultScrambleKey())
{
    for (size_t i = 0; i < b.size(); ++i)
        b[i] ^= static_cast<uint8_t>(key[i % 17] | 0x80);
    return b;
}

// The names in list order, for comparing whole lists at once.
std::vector<std::string> Names(TUsersList& list)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list.At(i)->Name());
    return names;
}

// Checks the bare derivation with a single iteration, so a fault in it shows apart from the
// salting and encoding of PasswordHash.
TEST(PasswordHash, Pbkdf2MatchesTheRfcVector)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, P = "passwd", S = "salt", c = 1, dkLen = 64.
    const std::vector<uint8_t> expected = {
        0x55, 0xac, 0x04, 0x6e, 0x56, 0xe3, 0x08, 0x9f, 0xec, 0x16, 0x91, 0xc2, 0x25, 0x44, 0xb6, 0x05,
        0xf9, 0x41, 0x85, 0x21, 0x6d, 0xde, 0x04, 0x65, 0xe6, 0x8b, 0x9d, 0x57, 0xc2, 0x0d, 0xac, 0xbc,
        0x49, 0xca, 0x9c, 0xcc, 0xf1, 0x79, 0xb6, 0x45, 0x99, 0x16, 0x64, 0xb3, 0x9d, 0x77, 0xef, 0x31,
        0x7c, 0x71, 0xb8, 0x45, 0xb1, 0xe3, 0x0b, 0xd5, 0x09, 0x11, 0x20, 0x41, 0xd3, 0xa1, 0x97, 0x83};
    EXPECT_EQ(DerivePbkdf2Sha256("passwd", "salt", 1, 64), expected);
}

// The stored form is "#" and 18 Base64 characters, 19 bytes in all, which fits the 20-byte
// password field with its terminator.
TEST(PasswordHash, StoredFormIsNameSaltedSlowPbkdf2InNineteenCharacters)
{
    // Expected values from Python's hashlib.pbkdf2_hmac('sha256', password, name, 100000, 13),
    // Base64 without padding behind "#".
    struct Case {
        std::string name, password, stored;
    };
    const Case cases[] = {
        {"ADMIN", "secret", "#LUnN/oSF2DLtjr1k0Q"},
        {platform::utf8ToCp1250("Kierownik"), platform::utf8ToCp1250("łódź"), "#Bt932EW3dcCDyr96gA"},
    };
    for (const Case& c : cases) {
        // The name is the salt and the password the secret, both taken as Windows-1250 bytes, as
        // the second case passes them.
        const std::string h = PasswordHash(c.name, c.password);
        EXPECT_EQ(h, c.stored) << c.name;
        EXPECT_EQ(h.size(), kPasswordHashLength);
        EXPECT_TRUE(IsPasswordHash(h));
    }
    // The name salts the hash: the same password of two users differs.
    EXPECT_NE(PasswordHash("ADMIN", "secret"), PasswordHash("ADMIN2", "secret"));
}

TEST(PasswordHash, ClearTextIsNotTakenForAHash)
{
    // Rejected in turn: empty, plain text, too short, a stored hash changed only in its last
    // character, one without the leading "#", and one holding a character outside Base64.
    for (const char* text : {"", "secret", "#short", "#LUnN/oSF2DLtjr1k0R", "LUuF/wMQ4VGkum9p8IHB", "#LUnN/oSF2DLtjr1k0!"})
        EXPECT_FALSE(IsPasswordHash(text)) << text;
}

// A key is exactly 17 bytes given as 34 hex digits; 8 digits are too few, and 34 characters
// holding a 'g' are not hex.
TEST(Scramble, KeyFromSettingsAndInvolution)
{
    EXPECT_FALSE(ParseScrambleKey("00112233"));
    EXPECT_FALSE(ParseScrambleKey(std::string(33, 'a') + "g"));
    const auto key = ParseScrambleKey("000102030405060708090a0b0c0d0e0f10");
    ASSERT_TRUE(key);
    // The last of the 17 key bytes comes from the final "10".
    EXPECT_EQ((*key)[16], 0x10);
    // Scrambling zeros leaves each used key byte with its top bit set, which makes the key
    // visible.
    std::vector<uint8_t> bytes(40, 0);
    Scramble(bytes, *key);
    // Every key byte has its top bit set before use.
    EXPECT_EQ(bytes[0], 0x80);
    // Byte 17 wraps to key byte 0, whose 0x00 becomes 0x80.
    EXPECT_EQ(bytes[17], 0x80);
    // Byte 33 uses key byte 33 % 17 = 16, so 0x10 | 0x80 gives 0x90.
    EXPECT_EQ(bytes[33], 0x90);
    // A second pass restores the zeros.
    Scramble(bytes, *key);
    EXPECT_EQ(bytes, std::vector<uint8_t>(40, 0));
}

// One file to load and the list it must leave behind.
struct LoadCase {
    const char* what;
    bool writeFile;
    std::vector<uint8_t> bytes;
    UsersFileResult result;
    std::vector<std::string> names;
    std::vector<int32_t> levels;
    int32_t defaultLevel; // the list starts with default level 3
};

TEST(UsersFile, OutcomesOfDamagedAndMissingFiles)
{
    const std::string pw = PasswordHash("Jan", "x");
    const FileUser jan{"Jan", pw, 2, 0}, ewa{"Ewa", "", 1, 1};
    // The header promises two records, but the file is cut to the header, one whole record and 30
    // bytes of the second.
    std::vector<uint8_t> oneAndAHalf = PlainFile(kUsersFileTag, 2, 0, 1, {jan, ewa});
    oneAndAHalf.resize(16 + 68 + 30);
    // Ten bytes: the tag and half of the count.
    std::vector<uint8_t> shortHeader = PlainFile(kUsersFileTag, 1, 0, 1, {});
    shortHeader.resize(10);
    // One bit flipped in a stored level gave 16777218.
    const FileUser flipped{"Jan", pw, 16777218, 0};
    // A stored password with one byte flipped: of the hash's form, but no hash.
    std::string badHash = pw;
    // Changes one byte but keeps the length and the leading "#", so only a real hash check can
    // reject it.
    badHash[7] = static_cast<char>(badHash[7] ^ 0xC0);
    // A count of 1 before two records.
    const std::vector<uint8_t> trailing = PlainFile(kUsersFileTag, 1, 0, 1, {jan, ewa});
    // Each fallback expects the lone protected ADMIN at level 4 and the untouched default 3.
    // "count 0" instead gives ADMIN level 40 and takes the file's default level 1. The "other key"
    // is seventeen 0x11 bytes.
    std::vector<LoadCase> cases = {
        {"missing", false, {}, UsersFileResult::Missing, {"ADMIN"}, {4}, 3},
        {"wrong tag", true, Scrambled(PlainFile(0x5003, 1, 0, 1, {jan})), UsersFileResult::BadTag, {"ADMIN"}, {4}, 3},
        {"empty file", true, {}, UsersFileResult::BadTag, {"ADMIN"}, {4}, 3},
        {"other key", true, Scrambled(PlainFile(kUsersFileTag, 1, 0, 1, {jan}), *ParseScrambleKey(std::string(34, '1'))),
         UsersFileResult::BadTag, {"ADMIN"}, {4}, 3},
        {"complete", true, Scrambled(PlainFile(kUsersFileTag, 2, 7, 2, {jan, ewa})), UsersFileResult::Read,
         {"Jan", "Ewa"}, {2, 1}, 2},
        // A cut or overlong count: nothing of it is trusted, as for a missing file.
        {"count 2, one whole record", true, Scrambled(oneAndAHalf), UsersFileResult::Truncated, {"ADMIN"}, {4}, 3},
        {"count 3, no record", true, Scrambled(PlainFile(kUsersFileTag, 3, 0, 1, {})), UsersFileResult::Truncated,
         {"ADMIN"}, {4}, 3},
        {"count 0", true, Scrambled(PlainFile(kUsersFileTag, 0, 0, 1, {})), UsersFileResult::Read, {"ADMIN"}, {40}, 1},
        {"count far beyond the records", true, Scrambled(PlainFile(kUsersFileTag, 0xFFFFFFFFu, 0, 0, {jan, ewa})),
         UsersFileResult::Truncated, {"ADMIN"}, {4}, 3},
        {"header cut after the tag", true, Scrambled(shortHeader), UsersFileResult::Truncated, {"ADMIN"}, {4}, 3},
        // Values no save writes: a file that still loads but would hand out levels nobody set
        // or lock a user out unnoticed. Nothing of it is trusted either.
        {"a flipped level", true, Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {flipped, ewa})),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"a flipped default level", true, Scrambled(PlainFile(kUsersFileTag, 1, 0, 0x00010002, {ewa})),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"an empty name", true, Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"", pw, 2, 0}, ewa})),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"a control character in a name", true, Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"Ja\x01n", pw, 2, 0}, ewa})),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"a byte with no character in a name", true,
         Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"Ja\x98n", pw, 2, 0}, ewa})), UsersFileResult::BadValues,
         {"ADMIN"}, {4}, 3},
        {"a control character in a clear password", true,
         Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"Jan", "ha\x1Bslo", 2, 0}, ewa})), UsersFileResult::BadValues,
         {"ADMIN"}, {4}, 3},
        {"a stored password that is no hash", true, Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"Jan", badHash, 2, 0}, ewa})),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"bytes after the last record", true, Scrambled(trailing),
         UsersFileResult::BadValues, {"ADMIN"}, {4}, 3},
        {"the fallback administrator's own level", true, Scrambled(PlainFile(kUsersFileTag, 1, 0, 1, {{"ADMIN", "", 40, 1}})),
         UsersFileResult::Read, {"ADMIN"}, {40}, 1},
        // What an older program's file may hold is no damage: Polish letters, a clear password
        // that begins like a hash.
        {"clear text of an older program", true,
         Scrambled(PlainFile(kUsersFileTag, 2, 0, 1, {{"\xA3ucja", "#tajne", 2, 0}, ewa})), UsersFileResult::Read,
         {"\xA3ucja", "Ewa"}, {2, 1}, 1},
    };
    // Every cut after the tag of a good file.
    const std::vector<uint8_t> good = PlainFile(kUsersFileTag, 2, 7, 2, {jan, ewa});
    // Each case keeps only a c_str pointer into these names. All of them are pushed before any
    // pointer is taken, so no later growth moves the text they point at.
    static std::vector<std::string> cutNames;
    cutNames.clear();
    // Cuts run from just the tag up to one byte short of the whole 152-byte file (16 + 2 * 68),
    // giving 148 cases.
    for (size_t cut = 4; cut < good.size(); ++cut)
        cutNames.push_back("cut at byte " + std::to_string(cut));
    for (size_t cut = 4; cut < good.size(); ++cut)
        cases.push_back({cutNames[cut - 4].c_str(), true,
                         Scrambled(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut))),
                         UsersFileResult::Truncated, {"ADMIN"}, {4}, 3});
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so no file carries over from one case to the next.
        TempFolder dir;
        const std::string path = dir / "secure.zzz";
        if (c.writeFile) {
            ASSERT_TRUE(platform::writeFileAtomic(path, c.bytes));
        }
        TUsersList list;
        // A value no file here writes, so the result shows whether the file's default level was
        // taken.
        list.SetDefaultLevel(3);
        const UsersFileResult result = list.LoadFromFile(path);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Names(list), c.names);
        std::vector<int32_t> levels;
        for (size_t i = 0; i < list.Count(); ++i)
            levels.push_back(list.At(i)->level);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(list.DefaultLevel(), c.defaultLevel);
        // Every fallback ADMIN must be protected and have no password.
        if (c.names == std::vector<std::string>{"ADMIN"}) {
            EXPECT_TRUE(list.At(0)->Protected());
            EXPECT_TRUE(list.At(0)->Password().empty());
            // Any password logs the fallback administrator in.
            EXPECT_EQ(list.FindUser("ADMIN", "whatever"), list.At(0));
        }
        // A file that was read is never rewritten by reading.
        if (c.writeFile) {
            // The bytes on disk must equal what was written, whatever the outcome.
            EXPECT_EQ(*platform::readFile(path), c.bytes);
        } else {
            EXPECT_FALSE(platform::fileExists(path));
        }
    }
}

TEST(UsersFile, RecordTextsWithoutTerminatorAreCut)
{
    // PlainFile cuts the 45-byte name to 40 bytes and the 20-byte password to 20 bytes, leaving
    // both fields with no terminator.
    const FileUser full{std::string(45, 'N'), std::string(20, 'P'), 1, 0};
    TUsersList list;
    // Decode reads bytes already in memory, so no file is involved.
    EXPECT_EQ(list.Decode(Scrambled(PlainFile(kUsersFileTag, 1, 0, 0, {full}))), UsersFileResult::Read);
    ASSERT_EQ(list.Count(), 1u);
    // The name is cut to 39 bytes, one short of its field.
    EXPECT_EQ(list.At(0)->Name(), std::string(39, 'N'));
    // 19 bytes of clear text that are no hash are hashed on reading.
    EXPECT_TRUE(IsPasswordHash(list.At(0)->Password()));
    // The 19 bytes kept of the clear password still log in, since they are what was hashed.
    EXPECT_EQ(list.FindUser(std::string(39, 'N'), std::string(19, 'P')), list.At(0));
}

TEST(UsersFile, SaveWritesTheLayoutScrambledWithHashesOnly)
{
    TempFolder dir;
    const std::string path = dir / "secure.zzz";
    // Not the default key, so the test also proves that the list scrambles with its own key.
    const ScrambleKey key = *ParseScrambleKey("a1b2c3d4e5f60718293a4b5c6d7e8f9001");
    {
        // An older file with a clear-text password.
        TUsersList legacy(key);
        // The reserved word 0x1234 and the default level 3 are set here to show that a save keeps
        // them.
        ASSERT_EQ(legacy.Decode(Scrambled(PlainFile(kUsersFileTag, 2, 0x1234, 3,
                                                    {{"Jan", "tajne", 2, 0}, {"ADMIN", "", 4, 1}}),
                                          key)),
                  UsersFileResult::Read);
        EXPECT_EQ(legacy.FindUser("Jan", "tajne"), legacy.At(0));
        // Passwords compare case-sensitively.
        EXPECT_EQ(legacy.FindUser("Jan", "Tajne"), nullptr);
        ASSERT_TRUE(legacy.SaveToFile(path));
    }
    std::vector<uint8_t> plain = *platform::readFile(path);
    // The header and exactly two records, with nothing behind them.
    ASSERT_EQ(plain.size(), 16u + 2 * 68);
    // Unscrambles in place, since scrambling twice restores the bytes.
    Scramble(plain, key);
    // With no users PlainFile yields only the 16-byte header to compare against.
    const std::vector<uint8_t> header = PlainFile(kUsersFileTag, 2, 0x1234, 3, {});
    EXPECT_TRUE(std::equal(header.begin(), header.end(), plain.begin()));
    const std::string text(plain.begin(), plain.end());
    // After the save no byte sequence of the clear password remains anywhere in the file.
    EXPECT_EQ(text.find("tajne"), std::string::npos);
    // The first record starts at byte 16, and its name is zero-terminated.
    EXPECT_EQ(text.substr(16, 4), std::string("Jan\0", 4));
    // The password field begins 40 bytes into the record and now holds the 19-character hash.
    EXPECT_EQ(text.substr(16 + 40, 19), PasswordHash("Jan", "tajne"));

    TUsersList again(key);
    EXPECT_EQ(again.LoadFromFile(path), UsersFileResult::Read);
    EXPECT_EQ(Names(again), (std::vector<std::string>{"Jan", "ADMIN"}));
    EXPECT_EQ(again.DefaultLevel(), 3);
    EXPECT_EQ(again.Reserved(), 0x1234u);
    EXPECT_TRUE(again.At(1)->Protected());
    EXPECT_EQ(again.FindUser("Jan", "tajne"), again.At(0));
}

// A link loop, a link to nothing or a folder in place of secure.zzz is no missing file: the
// same fallback, but the reason is kept for the start's message, and a save does not put a
// file in its place.
TEST(UsersFile, UnreadableEntryFallsBackAndStaysAsItIs)
{
    // Each blocker puts something at the path that cannot be read as a file, with the problem it
    // should report.
    for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
        SCOPED_TRACE(b.what);
        TempFolder dir;
        const std::string path = dir / "secure.zzz";
        b.make(path);
        // Taken before loading, so the last check proves that neither the load nor the failed save
        // touched the entry.
        const test_support::EntrySnapshot before = test_support::Snapshot(path);
        TUsersList list;
        EXPECT_EQ(list.LoadFromFile(path), UsersFileResult::Unreadable);
        // A second load gives the same result, and IsDamaged counts Unreadable as damage.
        EXPECT_TRUE(IsDamaged(list.LoadFromFile(path)));
        EXPECT_EQ(list.LoadProblem(), b.problem);
        ASSERT_EQ(Names(list), std::vector<std::string>{"ADMIN"});
        // This fallback is at kLevelFull, and the administrator stays protected.
        EXPECT_EQ(list.At(0)->level, kLevelFull);
        EXPECT_TRUE(list.At(0)->Protected());

        std::string error;
        // The save is refused, and its error text names the same problem the load found.
        EXPECT_FALSE(list.SaveToFile(path, &error));
        EXPECT_EQ(error, platform::fileProblemText(b.problem));
        EXPECT_EQ(test_support::Snapshot(path), before);
    }
    // A truly missing file, for contrast: it reports Missing, and a save may create it.
    TempFolder dir;
    TUsersList list;
    EXPECT_EQ(list.LoadFromFile(dir / "secure.zzz"), UsersFileResult::Missing);
    EXPECT_EQ(list.LoadProblem(), platform::FileProblem::Missing);
    ASSERT_TRUE(list.SaveToFile(dir / "secure.zzz"));
    EXPECT_EQ(list.LoadFromFile(dir / "secure.zzz"), UsersFileResult::Read);
    // After a successful read the load problem is reset to None.
    EXPECT_EQ(list.LoadProblem(), platform::FileProblem::None);
}

TEST(UsersFile, EmptyListWritesNothing)
{
    TempFolder dir;
    const std::string path = dir / "secure.zzz";
    TUsersList list;
    // Clear removes even the fallback administrator, so there is nothing to write and no file
    // appears.
    list.Clear();
    EXPECT_TRUE(list.SaveToFile(path));
    EXPECT_FALSE(platform::fileExists(path));
}

TEST(UsersList, FindUserComparesExactlyAndPassesOverWrongPasswords)
{
    TUsersList list;
    // Two records named "Ewa" with different passwords, and "jan" with an empty stored password.
    ASSERT_EQ(list.Decode(Scrambled(PlainFile(kUsersFileTag, 4, 0, 0,
                                              {{"Ewa", PasswordHash("Ewa", "tajne"), 4, 0},
                                               {"jan", "", 2, 0},
                                               {"Jan", PasswordHash("Jan", "pw1"), 3, 0},
                                               {"Ewa", PasswordHash("Ewa", "inne"), 1, 0}}))),
              UsersFileResult::Read);
    struct Case {
        const char* name;
        const char* password;
        int expected; // index in the list, -1 none
    };
    // Names compare case-sensitively. An empty stored password accepts any password, even an empty
    // one. Among equal names the search passes over a wrong password: "Ewa"/"inne" skips record 0
    // and finds record 3.
    const Case cases[] = {
        {"Jan", "pw1", 2},      {"Jan", "PW1", -1}, {"JAN", "pw1", -1}, {"Jan", "", -1},
        {"jan", "anything", 1}, {"jan", "", 1},     {"Ewa", "tajne", 0}, {"Ewa", "inne", 3},
        {"Ewa", "", -1},        {"", "", -1},       {"Ola", "pw1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        TUser* found = list.FindUser(c.name, c.password);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : list.At(static_cast<size_t>(c.expected)));
        // Authenticate answers with a copy of the user and not a pointer into the list; the copy
        // must agree with FindUser.
        const auto copy = list.Authenticate(c.name, c.password);
        ASSERT_EQ(copy.has_value(), c.expected >= 0);
        if (copy) {
            EXPECT_EQ(copy->level, list.At(static_cast<size_t>(c.expected))->level);
        }
    }
}

TEST(UsersList, AddUniqueRemoveAndLevels)
{
    TUsersList list;
    // With no file, the list holds only the fallback ADMIN.
    list.LoadFromFile("/nonexistent/secure.zzz");
    auto make = [](const char* name, int level) {
        auto u = std::make_unique<TUser>();
        u->SetName(name);
        u->level = level;
        return u;
    };
    EXPECT_FALSE(list.AddUnique(make("Ola", 1)));
    EXPECT_TRUE(list.AddUnique(make("Ola", 3)));
    EXPECT_TRUE(list.AddUnique(make("ADMIN", 0)));
    EXPECT_FALSE(list.AddUnique(make("ola", 2)));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"ADMIN", "Ola", "ola"}));
    EXPECT_EQ(list.At(1)->level, 1);

    // Neither the protected administrator nor the logged-in user can be removed.
    EXPECT_FALSE(list.Remove(list.At(0)));
    list.SetLoggedIn(list.At(1));
    EXPECT_FALSE(list.Remove(list.At(1)));
    // With a user logged in, the effective level is that user's level, here 1.
    EXPECT_EQ(list.EffectiveLevel(), 1);
    // The unprotected user who is not logged in can go.
    EXPECT_TRUE(list.Remove(list.At(2)));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"ADMIN", "Ola"}));
    list.SetLoggedIn(nullptr);
    list.SetDefaultLevel(2);
    // With nobody logged in, the default level applies.
    EXPECT_EQ(list.EffectiveLevel(), 2);
    EXPECT_TRUE(list.Remove(list.At(1)));

    // A name too long for the record is refused.
    TUser u;
    // 40 bytes would leave no room for the terminator in the 40-byte field.
    EXPECT_FALSE(u.SetName(std::string(40, 'x')));
    EXPECT_TRUE(u.SetName(std::string(39, 'x')));
}

TEST(UsersList, ReloadKeepsTheLoggedInUserByName)
{
    TempFolder dir;
    const std::string path = dir / "secure.zzz";
    ASSERT_TRUE(platform::writeFileAtomic(
        path, Scrambled(PlainFile(kUsersFileTag, 2, 0, 0, {{"Jan", "", 3, 0}, {"Ewa", "", 4, 0}}))));
    TUsersList list;
    list.LoadFromFile(path);
    // Logs in the second record, "Ewa".
    list.SetLoggedIn(list.At(1));
    // Reloading replaces the records, yet the login is found again by name in the new list.
    list.LoadFromFile(path);
    ASSERT_NE(list.LoggedIn(), nullptr);
    EXPECT_EQ(list.LoggedIn(), list.At(1));
    // The new file no longer holds "Ewa", so a reload logs out.
    ASSERT_TRUE(platform::writeFileAtomic(path, Scrambled(PlainFile(kUsersFileTag, 1, 0, 0, {{"Jan", "", 3, 0}}))));
    list.LoadFromFile(path);
    EXPECT_EQ(list.LoggedIn(), nullptr);
}

TEST(UsersList, SearchesFromOtherThreadsSeeAWholeList)
{
    TUsersList list;
    list.LoadFromFile("/nonexistent/secure.zzz");
    auto u = std::make_unique<TUser>();
    u->SetName("Web");
    u->SetPassword("haslo");
    u->level = 2;
    list.AddUnique(std::move(u));

    std::atomic<bool> stop{false};
    std::atomic<int> found{0}, searches{0};
    std::vector<std::thread> web;
    // Three reader threads authenticate over and over while the main thread changes the list.
    for (int t = 0; t < 3; ++t)
        web.emplace_back([&] {
            while (!stop.load()) {
                // Each search must find "Web" whole, with its level of 2, never a half-changed
                // list.
                if (auto user = list.Authenticate("Web", "haslo"); user && user->level == 2)
                    ++found;
                ++searches;
            }
        });
    // The GUI thread keeps changing the list meanwhile.
    for (int i = 0; searches.load() < 6 || i < 2000; ++i) {
        auto extra = std::make_unique<TUser>();
        extra->SetName("U" + std::to_string(i));
        list.AddUnique(std::move(extra));
        // Removes the user just added, so "Web" is never touched and only the list around it
        // changes.
        list.Remove(list.At(list.Count() - 1));
    }
    stop = true;
    for (auto& t : web)
        t.join();
    // Every search found "Web" at level 2.
    EXPECT_EQ(found.load(), searches.load());
}

} // namespace
} // namespace kalvero
