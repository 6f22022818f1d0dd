#pragma once
// Several files saved as one: all of them or none.

#include <filesystem>
#include <memory>
#include <vector>

namespace kv {

class TAtomicFile;

// While a batch is open on a thread, every WriteFileAtomically on that thread leaves its file
// finished in its temporary file beside the target, and Commit then puts them all in place. A
// batch closed without Commit (an error on the way) removes them: a command that writes a model,
// its materials, its pictures and a rendering leaves all of them or none, and the old files as
// they were. Batches opened inside one another each keep their own files.
class TOutputBatch {
public:
    TOutputBatch();
    ~TOutputBatch();
    TOutputBatch(const TOutputBatch&) = delete;
    TOutputBatch& operator=(const TOutputBatch&) = delete;

    // The batch open on this thread, or null.
    static TOutputBatch* Current();

    // Takes a file whose contents are written; it is finished (flushed to disk) now.
    void Hold(std::unique_ptr<TAtomicFile> file);
    // Puts the files in place in the order they were written. When one cannot be put in place,
    // the files the batch has created are removed again (a file it replaced keeps its new
    // contents: the old ones are gone) and the failure is thrown. The batch is empty after.
    void Commit();

private:
    struct THeld {
        std::unique_ptr<TAtomicFile> File;
        bool Existed; // the target was there before
    };
    std::vector<THeld> Files_;
    TOutputBatch* Outer_;
};

} // namespace kv
