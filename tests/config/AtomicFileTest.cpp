// Whole-file writes through a temporary file and rename, and whole-file reads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/FileProblem.h"
#include "tests/support/FileBlockers.h"

namespace {

using kalvero::test::ReadBytes;
using kalvero::test::TempDir;
using kalvero::test::WriteBytes;

// The old file is 1000 bytes of 0xAA and the new data is 3 bytes, so a write that only overwrote
// the start would leave 997 stale bytes and fail the comparison; the mode set by chmod must also
// survive the replacement.
TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsMode)
{
    TempDir dir;
    const std::string path = dir / "f.bin";
    WriteBytes(path, std::vector<uint8_t>(1000, 0xAA));
    ::chmod(path.c_str(), 0640);
    const std::vector<uint8_t> data = {1, 2, 3};
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomic(path, data, &error)) << error;
    EXPECT_EQ(ReadBytes(path), data);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so only the mode itself is compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A single name in the folder shows the temporary file was renamed onto the target and nothing
    // else is left.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.bin"});

    // Empty data still makes a file, and readFile returns an empty vector for it rather than no
    // value, which is how a missing file is told apart.
    ASSERT_TRUE(platform::writeFileAtomic(dir / "empty.bin", {}, &error)) << error;
    auto read = platform::readFile(dir / "empty.bin");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
}

// A new file gets what the user's umask leaves of 0666, whichever way it is made.
TEST(AtomicFile, NewFilesTakeTheirModeFromTheUmask)
{
    // With 022 the expected mode is 0666 & ~022 = 0644; with 027 it is 0640.
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        // The umask is process-wide, so it is restored before any ASSERT can leave the test early;
        // that is why the write's result is only checked after the old mask is back.
        const mode_t old = ::umask(mask);
        std::string error;
        const bool written = platform::writeFileAtomic(dir / "new.bin", std::vector<uint8_t>{1}, &error);
        std::vector<std::string> made;
        // Twenty files with the same prefix and suffix test that createUniqueFile picks a fresh
        // name each time, under the same mask as the atomic write.
        for (int i = 0; i < 20; ++i)
            made.push_back(platform::createUniqueFile(dir.path(), "raport-", ".xlsx", &error));
        ::umask(old);
        ASSERT_TRUE(written) << error;
        made.push_back(dir / "new.bin");
        for (const std::string& path : made) {
            SCOPED_TRACE(path);
            ASSERT_FALSE(path.empty()) << error;
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
        }
        std::sort(made.begin(), made.end());
        // After sorting, std::unique returns end only when no two names are equal.
        EXPECT_EQ(std::unique(made.begin(), made.end()), made.end()) << "every name is new";
        // One entry per made path means the atomic write left no temporary behind and each created
        // file exists.
        EXPECT_EQ(dir.Names().size(), made.size());
    }
    TempDir dir;
    std::string error;
    // A missing folder gives an empty name and a Polish message that is compared word for word, so
    // changing that text breaks this check.
    EXPECT_EQ(platform::createUniqueFile(dir / "brak", "raport-", ".xlsx", &error), "");
    EXPECT_EQ(error, "folder nie istnieje");
}

TEST(AtomicFile, FailuresLeaveNothingBehind)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    const std::vector<uint8_t> data = {1};
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"target is a folder", dir / "sub"},
        {"folder missing", dir / "missing/f.bin"},
        {"no file name", dir / ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(platform::writeFileAtomic(c.path, data, &error));
        EXPECT_FALSE(error.empty());
        // After each failure the folder still holds only sub and sub stays empty, so no temporary
        // file was left next to the target or inside the folder.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"sub"});
        EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
    }
}

// A process id that is no longer running: a child that has ended and been reaped.
pid_t EndedProcess()
{
    // The child calls _exit at once, which skips atexit handlers and stdio flushing, so it does
    // not run any of the test framework's shutdown in the child.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(AtomicFile, StaleTemporariesOfEndedProcessesAreRemoved)
{
    TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    // The parent of the test process is running for as long as the test runs, so its temporaries
    // must be kept.
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    // Left by a kill between creating and renaming: any of our files in the folder.
    const std::vector<std::string> stale = {".Exp.dat.tmp" + dead + "-0", ".Vavizoz.cfg.tmp" + dead + "-12"};
    // Still wanted, or not ours to judge.
    std::vector<std::string> kept = {
        ".Exp.dat.tmp" + live + "-1",    // its process runs and may rename it yet
        ".Exp.dat.tmp" + self + "-99",   // this process: another thread may be writing it
        "notes.tmp" + dead + "-1",       // not a hidden temporary name
        ".Exp.dat.tmp" + dead + "-x",    // no counter
        ".Exp.dat.tmp-1",                // no process id
        "Exp.dat",
    };
    for (const auto& name : stale)
        WriteBytes(dir / name, {1});
    for (const auto& name : kept)
        WriteBytes(dir / name, {1});
    // A folder named like a stale temporary of the ended process must survive, so cleanup only
    // removes regular files.
    std::filesystem::create_directory(dir / (".Obrazy.gfc.tmp" + dead + "-3")); // a folder: left alone
    kept.push_back(".Obrazy.gfc.tmp" + dead + "-3");

    std::string error;
    // Cleanup happens as part of writing Exp.dat, yet it also removes the stale temporary of
    // Vavizoz.cfg: every matching file in the folder is judged, not just those for the target.
    ASSERT_TRUE(platform::writeFileAtomic(dir / "Exp.dat", std::vector<uint8_t>{7}, &error)) << error;
    std::vector<std::string> names = dir.Names();
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    // Equality with kept shows both stale files are gone, Exp.dat exists and the write left no
    // temporary of its own.
    EXPECT_EQ(names, kept);
}

TEST(AtomicFile, ReadFile)
{
    TempDir dir;
    // The bytes vary with i (i * 7 taken modulo 256), so a dropped or reordered chunk of the
    // 200000 bytes changes the comparison.
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(dir / "big", big);
    auto read = platform::readFile(dir / "big");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, big);
    EXPECT_FALSE(platform::readFile(dir / "missing").has_value());
    // A folder gives no bytes from readFile, yet fileExists is true for it: fileExists tells that
    // an entry is there, not that it can be read.
    EXPECT_FALSE(platform::readFile(dir.path()).has_value());
    EXPECT_TRUE(platform::fileExists(dir.path()));
    EXPECT_FALSE(platform::fileExists(dir / "missing"));
}

} // namespace

namespace {

// Each kind of entry that is there but is no usable file, told apart from a missing file.
TEST(FileProblem, TellsWhatStandsInPlaceOfTheFile)
{
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path root = dir.path();
    WriteBytes(root / "plain", std::vector<uint8_t>{1});
    // loop-a and loop-b point at each other, so resolving either one never reaches a file.
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    fs::create_symlink("nowhere", root / "dangling");
    fs::create_symlink("plain", root / "good-link");
    fs::create_directory(root / "folder");
    // This link leads into the loop and is later used as a folder on the path.
    fs::create_symlink("loop-a", root / "via-loop-dir");
    ::mkfifo((root / "fifo").c_str(), 0600);

    struct Case {
        const char* name;
        platform::FileProblem want;
    };
    const Case cases[] = {
        {"plain", platform::FileProblem::None},
        {"good-link", platform::FileProblem::None},
        {"absent", platform::FileProblem::Missing},
        {"loop-a", platform::FileProblem::LinkLoop},
        {"dangling", platform::FileProblem::DanglingLink},
        {"folder", platform::FileProblem::Folder},
        {"fifo", platform::FileProblem::NotAFile},
    };
    for (const Case& c : cases) {
        const platform::FileProblem got = platform::fileProblem(root / c.name);
        EXPECT_EQ(got, c.want) << c.name;
        // fileProblemText is empty exactly for None and Missing and gives text for every other
        // problem.
        const bool told = !platform::fileProblemText(got).empty();
        EXPECT_EQ(told, c.want != platform::FileProblem::None && c.want != platform::FileProblem::Missing)
            << c.name;
    }
    // A loop in a folder on the way is a loop too, not a missing file.
    EXPECT_EQ(platform::fileProblem(root / "via-loop-dir" / "x"), platform::FileProblem::LinkLoop);
}

} // namespace

namespace {

// A write never replaces what stands in place of a file: the entry stays as it was and the
// reason is told in Polish. A link to a file writes the file it leads to and stays a link.
TEST(AtomicFile, ReplacesOnlyAFile)
{
    namespace fs = std::filesystem;
    // Each blocker makes one kind of entry that stands where the file should be and names the
    // problem expected for it.
    for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
        SCOPED_TRACE(b.what);
        TempDir dir;
        const fs::path entry = fs::path(dir.path()) / "Vavizoz.cfg";
        b.make(entry);
        // The snapshot taken before the writes is compared afterwards, so neither failing write
        // may change the entry.
        const test_support::EntrySnapshot before = test_support::Snapshot(entry);
        const std::vector<std::string> names = dir.Names();

        std::string error;
        // The string overload reports the same text that fileProblemText gives for the blocker's
        // problem.
        EXPECT_FALSE(platform::writeFileAtomic(entry.string(), std::vector<uint8_t>{9}, &error));
        EXPECT_EQ(error, platform::fileProblemText(b.problem));
        platform::AtomicWriteError failure;
        // The AtomicWriteError overload tells the failing step (here the replace), the file
        // problem and a nonzero error code.
        EXPECT_FALSE(platform::writeFileAtomic(entry.string(), std::vector<uint8_t>{9}, failure));
        EXPECT_EQ(failure.step, platform::AtomicWriteError::Step::Replace);
        EXPECT_EQ(failure.problem, b.problem);
        EXPECT_NE(failure.err, 0);
        EXPECT_EQ(test_support::Snapshot(entry), before);
        EXPECT_EQ(dir.Names(), names) << "no temporary file is left";
    }

    TempDir dir;
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real/Exp.dat", {1, 2});
    // The link target is relative, so it resolves against the folder the link is in.
    fs::create_symlink("real/Exp.dat", dir / "Exp.dat");
    std::string error;
    // Writing through the link keeps the link and puts the bytes in the file it leads to, leaving
    // exactly the real folder and the link in dir.
    ASSERT_TRUE(platform::writeFileAtomic(dir / "Exp.dat", std::vector<uint8_t>{7, 8, 9}, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "Exp.dat"));
    EXPECT_EQ(ReadBytes(dir / "real/Exp.dat"), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(dir.Names().size(), 2u);
}

TEST(AtomicFile, ReadFileOrProblemTellsWhyThereAreNoBytes)
{
    namespace fs = std::filesystem;
    TempDir dir;
    WriteBytes(dir / "plain", {4, 5});
    const platform::FileContent plain = platform::readFileOrProblem(dir / "plain");
    EXPECT_EQ(plain.problem, platform::FileProblem::None);
    EXPECT_EQ(plain.bytes, (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(platform::readFileOrProblem(dir / "absent").problem, platform::FileProblem::Missing);
    // A pipe without a writer must not hold the reader.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // With no writer, a plain blocking open of the pipe would hang this test, so passing shows the
    // entry is judged a non-file without waiting on it.
    EXPECT_EQ(platform::readFileOrProblem(dir / "fifo").problem, platform::FileProblem::NotAFile);
    EXPECT_FALSE(platform::readFile(dir / "fifo").has_value());
    for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
        SCOPED_TRACE(b.what);
        // All blockers share one folder here, so each entry takes the blocker's own name to keep
        // the entries apart.
        const fs::path entry = fs::path(dir.path()) / b.what;
        b.make(entry);
        const platform::FileContent got = platform::readFileOrProblem(entry.string());
        EXPECT_EQ(got.problem, b.problem);
        // Whenever a problem is reported, no bytes come with it.
        EXPECT_TRUE(got.bytes.empty());
    }
}

} // namespace
