/*
 * Tracks the batch open on each thread through a thread-local pointer that the constructor pushes
 * and the destructor pops, so nested batches must end innermost first. Hold finishes a file and
 * notes whether its target already existed. Commit moves the files in the order held and, when one
 * move fails, removes the targets that the earlier moves created.
 */
#include "platform/OutputBatch.h"

#include "platform/FileIO.h"

#include <unistd.h>

namespace kv {

namespace {

thread_local TOutputBatch* CurrentBatch = nullptr;

} // namespace

TOutputBatch::TOutputBatch() : Outer_(CurrentBatch)
{
    CurrentBatch = this;
}

TOutputBatch::~TOutputBatch()
{
    CurrentBatch = Outer_;
    // The held files' temporary files go with them.
}

TOutputBatch* TOutputBatch::Current()
{
    return CurrentBatch;
}

void TOutputBatch::Hold(std::unique_ptr<TAtomicFile> file)
{
    file->Finish();
    std::error_code error;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file->Target(), error));
    Files_.push_back({std::move(file), existed});
}

void TOutputBatch::Commit()
{
    std::vector<THeld> files = std::move(Files_);
    // Clearing leaves the batch empty whatever state the moved-from vector is in, even when Commit
    // throws.
    Files_.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            files[i].File->Commit();
        } catch (...) {
            for (size_t k = 0; k < i; ++k)
                if (!files[k].Existed)
                    ::unlink(files[k].File->Target().c_str());
            throw;
        }
    }
}

} // namespace kv
