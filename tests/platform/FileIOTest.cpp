/*
 * Tests for file input and output on a real file system: WriteFileAtomically, TAtomicFile and
 * ReadWholeFile. TUmask pins the process umask for one test. StatOf wraps stat with a failure
 * report. Leftovers lists names in a folder beyond those expected, which catches temporary files
 * left behind. OtherFileSystemFolder finds a writable /dev/shm on a different device, to test
 * links that cross file systems. The tests check that saves keep mode, owner and symlinks; that
 * failures and abandoned writes leave the old file and no debris; and that reads refuse files
 * whose type or size makes reading unsafe.
 */
#include "platform/FileIO.h"

#include "platform/KVError.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TTempDir;
using test::WriteFileText;
using ::testing::HasSubstr;

// Sets the process's umask for one test and puts the old one back.
class TUmask {
public:
    // umask returns the previous mask. The destructor restores it. The mask applies to the whole
    // process while the object lives.
    explicit TUmask(mode_t mask) : Old_(::umask(mask)) {}
    ~TUmask() { ::umask(Old_); }

private:
    mode_t Old_;
};

struct stat StatOf(const fs::path& path)
{
    // Zero-initialised, so a failed stat yields zeros. The EXPECT reports the failure without
    // stopping the test.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Names in `folder` other than `expected`: temporary files left behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> names;
    // Only the folder's own entries are listed, not its subfolders.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            names.push_back(name);
    }
    return names;
}

// A folder on another file system than the temporary folder, when the machine has one.
std::optional<fs::path> OtherFileSystemFolder(const fs::path& here)
{
    struct stat shm {};
    // The folder qualifies only if /dev/shm exists, is a writable directory, and has a different
    // st_dev from `here`. Otherwise the case that needs it is skipped.
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) || ::access("/dev/shm", W_OK) != 0 ||
        shm.st_dev == StatOf(here).st_dev)
        return std::nullopt;
    return fs::path("/dev/shm");
}

TEST(WriteFileAtomically, KeepsModesOwnersAndLinks)
{
    // With umask 002, a new file gets 0666 & ~002 = 0664.
    const TUmask umask(002);
    // Changing a file's owner to arbitrary ids needs the superuser, so owner checks run only then.
    const bool root = ::geteuid() == 0;
    enum TTarget { tgNew, tgExisting, tgLink, tgLinkElsewhere, tgDangling };
    struct TCase {
        const char* name;
        TTarget target;
        mode_t expectedMode;
    };
    const TCase cases[] = {
        {"new file: 0666 less the umask", tgNew, 0664},
        {"existing 0640 file keeps its mode (and owner)", tgExisting, 0640},
        {"link to a file in another folder", tgLink, 0640},
        {"link to a file on another file system", tgLinkElsewhere, 0640},
        // Written through, as a shell's redirection does: the link stays a link and the file
        // it names is created.
        {"dangling link", tgDangling, 0664},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        fs::create_directory(dir / "real");
        std::optional<TTempDir> elsewhere;
        fs::path realFolder = dir / "real";
        if (c.target == tgLinkElsewhere) {
            const std::optional<fs::path> other = OtherFileSystemFolder(dir.Path());
            if (!other) {
                std::printf("skipped '%s': no writable /dev/shm on another file system\n", c.name);
                continue;
            }
            // elsewhere is built from the other file system's folder, and its Path() becomes the
            // folder that holds the real file.
            elsewhere.emplace(*other);
            realFolder = elsewhere->Path();
        }
        const fs::path saved = dir / "map.dem";
        // In the new and existing cases, the saved path is the file itself. In the link cases,
        // saved is the link and the real file sits in realFolder.
        const fs::path real = c.target == tgNew || c.target == tgExisting ? saved : realFolder / "map.dem";
        if (c.target != tgNew && c.target != tgDangling) {
            WriteFileText(real, "old contents");
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
            if (root) {
                ASSERT_EQ(::chown(real.c_str(), 12345, 23456), 0);
            }
        }
        if (c.target == tgLink || c.target == tgDangling)
            fs::create_symlink(fs::path("real") / "map.dem", saved); // relative to the link's folder
        if (c.target == tgLinkElsewhere)
            fs::create_symlink(real, saved);
        // 0 stands for no earlier file in the new and dangling cases.
        const ino_t oldInode = fs::exists(real) ? StatOf(real).st_ino : 0;

        WriteFileAtomically(saved, "new contents");

        EXPECT_EQ(ReadFileText(saved), "new contents");
        // True exactly in the three link cases: saving writes through the link instead of
        // replacing it.
        EXPECT_EQ(fs::is_symlink(saved), c.target == tgLink || c.target == tgLinkElsewhere || c.target == tgDangling);
        const struct stat after = StatOf(real);
        EXPECT_EQ(after.st_mode & 07777, c.expectedMode);
        EXPECT_NE(after.st_ino, oldInode); // replaced by a rename, never rewritten in place
        if (root && (c.target == tgExisting || c.target == tgLink || c.target == tgLinkElsewhere)) {
            EXPECT_EQ(after.st_uid, 12345u);
            EXPECT_EQ(after.st_gid, 23456u);
        }
        // Both the link's folder and the real file's folder must be free of temporary files.
        EXPECT_THAT(Leftovers(dir.Path(), {"map.dem", "real"}), ::testing::IsEmpty());
        EXPECT_THAT(Leftovers(realFolder, {"map.dem"}), ::testing::IsEmpty());
    }
}

TEST(WriteFileAtomically, AFailedSaveLeavesTheOldFileAsItWas)
{
    TTempDir dir;
    WriteFileText(dir / "map.dem", "old contents");
    fs::create_directory(dir / "folder");
    WriteFileText(dir / "folder" / "inside", "kept");
    // Never a real device here: a save that wrongly went through would replace it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    // Targets that fail for the superuser too.
    const struct {
        const char* name;
        fs::path target;
        const char* message;
    } cases[] = {
        {"parent is a regular file", dir / "map.dem" / "child.dem", "Not a directory"},
        {"target is a folder", dir / "folder", "it is a folder, not a regular file"},
        {"target is a pipe", dir / "pipe", "it is a pipe, not a regular file"},
    };
    // Each target must throw EKorvelaError. The message names the target path and then the reason:
    // the system's error text, or the file type that was refused.
    for (const auto& c : cases) {
        try {
            WriteFileAtomically(c.target, "new contents");
            ADD_FAILURE() << c.name << ": saved";
        } catch (const EKorvelaError& error) {
            EXPECT_THAT(error.what(), HasSubstr("Cannot write file " + c.target.string() + ": ")) << c.name;
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
        }
    }
    EXPECT_EQ(ReadFileText(dir / "map.dem"), "old contents");
    EXPECT_EQ(ReadFileText(dir / "folder" / "inside"), "kept");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));

    // A write that fails half-way (the file size limit stands in for a full disk): in a child
    // process, so the limit does not reach the other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes the oversized write fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(dir / "map.dem", std::string(100000, 'x'));
        } catch (const EKorvelaError& error) {
            ::_exit(std::string(error.what()).find("File too large") != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
    // The old file must survive the child's failed save, and its temporary file must be gone.
    EXPECT_EQ(ReadFileText(dir / "map.dem"), "old contents");
    EXPECT_THAT(Leftovers(dir.Path(), {"map.dem", "folder", "pipe"}), ::testing::IsEmpty());
}

TEST(TAtomicFile, PiecesAndPatchesAppearOnlyWhenCommitted)
{
    TTempDir dir;
    WriteFileText(dir / "spin.avi", "older movie");
    {
        TAtomicFile file(dir / "spin.avi");
        file.Write("RIFF????");
        file.Write("frames");
        file.WriteAt(4, "size");
        EXPECT_EQ(file.Size(), 14u);
        EXPECT_EQ(ReadFileText(dir / "spin.avi"), "older movie") << "not before the commit";
        file.Commit();
        EXPECT_THROW(file.Write("more"), EKorvelaError);
    }
    EXPECT_EQ(ReadFileText(dir / "spin.avi"), "RIFFsizeframes");
    {
        // Given up half-way: the file stays as it was and nothing is left beside it.
        TAtomicFile file(dir / "spin.avi");
        file.Write("half a movie");
    }
    EXPECT_EQ(ReadFileText(dir / "spin.avi"), "RIFFsizeframes");
    EXPECT_THAT(Leftovers(dir.Path(), {"spin.avi"}), ::testing::IsEmpty());
}

// The check follows symlinks, so a link to a pipe is refused like the pipe. Pipes, folders and
// devices are refused before reading, each with its own message.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFileAtOnce)
{
    TTempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.dem").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.dem", dir / "link-to-pipe.dem");
    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {
        {dir / "pipe.dem", "it is a pipe, not a regular file"},
        {dir / "link-to-pipe.dem", "it is a pipe, not a regular file"},
        {dir.Path(), "it is a folder, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
    };
    // Opening a pipe for reading would wait for a writer: the alarm ends a test that hangs.
    ::alarm(30);
    for (const auto& c : cases) {
        try {
            ReadWholeFile(c.file);
            ADD_FAILURE() << c.file << " was read";
        } catch (const EKorvelaError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + c.file.string() + ": " + c.reason);
        }
    }
    ::alarm(0);

    WriteFileText(dir / "map.dem", "contents");
    fs::create_symlink(dir / "map.dem", dir / "link.dem");
    // A symlink to a regular file is read normally.
    const std::vector<char> data = ReadWholeFile(dir / "link.dem");
    EXPECT_EQ(std::string(data.begin(), data.end()), "contents");
}

// Files whose size cannot vouch for what reading them costs, or that are more than the reader
// can use, are refused before anything is read; a file that cannot be opened says why.
TEST(ReadWholeFile, RefusesWhatItsSizeCannotVouchForAndSaysWhy)
{
    TTempDir dir;
    WriteFileText(dir / "eight.png", "01234567");
    const struct {
        const char* name;
        fs::path file;
        uint64_t maxBytes;
        std::string message;
    } cases[] = {
        {"a process's page map (terabytes)", "/proc/self/pagemap", UINT64_MAX,
         "Cannot open file /proc/self/pagemap: it is one of the system's tables (/proc, /sys), whose size says nothing "
         "about what reading it would cost"},
        {"a table of size 0", "/proc/self/status", UINT64_MAX, "Cannot open file /proc/self/status: it is one of"},
        {"a kernel setting", "/sys/kernel/mm/transparent_hugepage/enabled", UINT64_MAX, ": it is one of the system's"},
        {"more than the reader uses", dir / "eight.png", 7,
         "Cannot open file " + (dir / "eight.png").string() +
             ": its 8 bytes are more than the 7 bytes this reader "
             "can use"},
        {"missing", dir / "missing.png", UINT64_MAX,
         "Cannot open file " + (dir / "missing.png").string() + ": No such file or directory"},
        {"below a file", dir / "eight.png" / "x.png", UINT64_MAX,
         "Cannot open file " + (dir / "eight.png" / "x.png").string() + ": Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases under /sys are skipped when that path is absent.
        if (!fs::exists(c.file) && c.file.string().starts_with("/sys"))
            continue; // no sysfs in this container
        EXPECT_THAT([&] { ReadWholeFile(c.file, c.maxBytes); },
                    ::testing::ThrowsMessage<EKorvelaError>(HasSubstr(c.message)));
    }
    // The size limit is inclusive: 8 bytes pass with maxBytes 8 but are refused with 7.
    EXPECT_EQ(ReadWholeFile(dir / "eight.png", 8).size(), 8u);
}

} // namespace
} // namespace kv
