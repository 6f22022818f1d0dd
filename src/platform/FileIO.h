#pragma once
// Whole-file reading and crash-safe writing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Reads the whole file into memory. Only regular files whose size vouches for their contents are
// read, each refused at once, before reading, with "Cannot open file <name>: <why>":
// - a folder, pipe, device or socket ("it is a pipe, not a regular file"), never waited on;
// - a file of the system's tables (/proc, /sys and their kind), whose size is 0 or fiction;
// - a file of more than `maxBytes` bytes (what the reader can use) or than the available memory;
// - a file that turns out to hold more than its size said.
// When the file cannot be opened or read, the reason is the system's ("Permission denied").
std::vector<char> ReadWholeFile(const std::filesystem::path& fileName, uint64_t maxBytes = UINT64_MAX);

// Throws the message ReadWholeFile gives when `fileName` exists and is not a regular file (a
// folder, pipe, device or socket), for readers that open files by other means (libraries).
void RefuseIrregularFile(const std::filesystem::path& fileName);

// Saves `contents` as `fileName` so that a failure never destroys the old file: the contents
// go to a temporary file beside the target, are flushed to disk, and the temporary file is
// renamed over the target; the folder is flushed after the rename. While a TOutputBatch is open
// on the calling thread, the file waits in its temporary file until the batch commits.
// - An existing target keeps its permission bits, and its owner and group where the system
//   allows it. A new file gets the permissions new files get (0666 less the umask).
// - A symbolic link stays a link: the file it finally points to receives the contents (the
//   temporary file is made beside that file). A dangling link is written through too: the
//   file it points to is created, as a shell's redirection would.
// - A target that exists but is not a regular file (a folder, pipe, device) is refused.
// - Hard links to the old file keep the old contents: the target is a new file.
// Throws EKorvelaError "Cannot write file <name>: <reason>" on failure (the old file is then
// as it was), or, when only flushing the folder failed after the rename, a message saying the
// new contents are in place but may not have reached the disk.
void WriteFileAtomically(const std::filesystem::path& fileName, std::string_view contents);

// Throws the message a save of `fileName` would fail with, before anything is written: the
// folder does not exist or cannot take new files, or the name (after its links) is a folder or
// another file that is not a regular file. Commands check every place they write to first, so a
// bad place costs no work and leaves nothing behind.
void CheckWritablePlace(const std::filesystem::path& fileName);

// The same safe save for contents that are written piece by piece (a movie that grows frame by
// frame): the pieces go to the temporary file beside the target, and only Commit puts the file in
// place. Destroying it without a successful Commit removes the temporary file, so the old file
// stays as it was; so does the end of the program by a signal (TempFileCleanup). Every failure
// throws EKorvelaError "Cannot write file <name>: <reason>".
class TAtomicFile {
public:
    // Creates the temporary file, with the rules of WriteFileAtomically for links and targets
    // that are not regular files.
    explicit TAtomicFile(const std::filesystem::path& fileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Appends at the end of what was written.
    void Write(std::string_view data);
    // Overwrites bytes already written (a header whose sizes are known only at the end).
    void WriteAt(uint64_t offset, std::string_view data);
    // Bytes written so far.
    uint64_t Size() const { return Size_; }
    // Flushes the file to disk and closes it; nothing can be written after. The temporary file
    // stays until Commit or Discard.
    void Finish();
    // Finishes the file and renames it over the target.
    void Commit();
    // Drops the temporary file now; the target is left as it was.
    void Discard();
    // The file the contents finally replace (links followed), as an absolute name.
    const std::filesystem::path& Target() const { return Target_; }

private:
    [[noreturn]] void Fail(int error) const;

    std::filesystem::path FileName_;
    std::filesystem::path Target_;
    std::filesystem::path Temp_;
    int Fd_ = -1;
    bool Pending_ = false; // the temporary file exists
    int CleanupHandle_ = -1;
    uint64_t Size_ = 0;
};

// The message every reader uses when a file cannot be opened: "Cannot open file <name>", and
// with an error number, the system's reason ("Cannot open file x.png: Permission denied").
std::string CannotOpenMessage(const std::filesystem::path& fileName);
std::string CannotOpenMessage(const std::filesystem::path& fileName, int error);

} // namespace kv
