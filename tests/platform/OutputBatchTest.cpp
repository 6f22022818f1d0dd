// Saves that leave nothing half-written: several files as one batch, the places checked before
// the work, and temporary files removed when a signal ends the program.

#include "platform/OutputBatch.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/stat.h>

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TTempDir;
using test::WriteFileText;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(OutputBatch, FilesAppearTogetherOnCommitOrNotAtAll)
{
    TTempDir dir;
    WriteFileText(dir / "model.obj", "old model");
    {
        // An error before the commit: no new file, the old one as it was, no temporary file.
        TOutputBatch batch;
        WriteFileAtomically(dir / "model_texture.png", "picture");
        WriteFileAtomically(dir / "model.obj", "new model");
        EXPECT_EQ(NamesIn(dir.Path()).size(), 3u); // the old model and two temporary files
        EXPECT_EQ(ReadFileText(dir / "model.obj"), "old model");
    }
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"model.obj"});
    EXPECT_EQ(ReadFileText(dir / "model.obj"), "old model");

    {
        TOutputBatch batch;
        WriteFileAtomically(dir / "model_texture.png", "picture");
        WriteFileAtomically(dir / "model.obj", "new model");
        // A batch inside keeps its own files.
        {
            TOutputBatch inner;
            WriteFileAtomically(dir / "render.png", "rendering");
        }
        batch.Commit();
    }
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"model.obj", "model_texture.png"}));
    EXPECT_EQ(ReadFileText(dir / "model.obj"), "new model");
    EXPECT_EQ(TOutputBatch::Current(), nullptr);
}

TEST(OutputBatch, ACommitThatFailsRemovesTheFilesItCreated)
{
    TTempDir dir;
    TOutputBatch batch;
    WriteFileAtomically(dir / "a.txt", "first");
    fs::create_directory(dir / "b");
    WriteFileAtomically(dir / "b" / "c.txt", "second");
    fs::remove_all(dir / "b"); // the second file cannot be put in place any more
    EXPECT_THROW(batch.Commit(), EKorvelaError);
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{});
}

TEST(CheckWritablePlace, RefusesWhatNoSaveCouldWrite)
{
    TTempDir dir;
    fs::create_directory(dir / "folder.png");
    WriteFileText(dir / "file", "");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const std::string root = dir.Path().string();
    struct {
        fs::path Name;
        std::string Message;
    } cases[] = {
        {dir / "none" / "a.png",
         "Cannot write file " + root + "/none/a.png: the folder " + root + "/none does not exist"},
        {dir / "file" / "a.png", "Cannot write file " + root + "/file/a.png: " + root + "/file is not a folder"},
        {dir / "folder.png", "Cannot write file " + root + "/folder.png: it is a folder, not a regular file"},
        {dir / "pipe.png", "Cannot write file " + root + "/pipe.png: it is a pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THAT([&] { CheckWritablePlace(c.Name); }, ThrowsMessage<EKorvelaError>(StrEq(c.Message)));
    }
    CheckWritablePlace(dir / "new.png");
    CheckWritablePlace(dir / "file");
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"file", "folder.png", "pipe.png"}));
}

// The program ended by a signal in the middle of a save: the temporary file goes, and the
// program still ends by that signal.
TEST(TempFileCleanup, ASignalRemovesTheSaveInProgress)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TTempDir dir;
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_DFL);
                TAtomicFile movie(dir / "turn.avi");
                movie.Write(std::string(100000, 'x'));
                std::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{});
    }
}

} // namespace
} // namespace kv
