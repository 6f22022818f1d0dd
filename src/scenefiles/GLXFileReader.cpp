/*
 * Loads an X file from disk into a frame's meshes. LoadXFile maps the file read-only, or copies it
 * when mapping fails. It wraps texture loading so that a bad picture becomes a warning, then
 * passes the bytes to ReadXFile. ReadXFile reads the header and sends text files straight to the
 * text reader. Binary files are first converted to text with progress 0–50, then read with
 * progress 50–100. Failures from either path are rethrown with the file name in front.
 */
#include "scenefiles/GLXFileReader.h"

#include "imaging/ImageLib.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/TerminalText.h"
#include "scenefiles/GLXFileBinToText.h"
#include "scenefiles/GLXFileGlobal.h"
#include "scenefiles/GLXFileTextReader.h"
#include "scenefiles/SceneTexturePath.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace kv {

void ReadXFile(TGLFrame& baseFrame, std::string_view data, const TProgressCallback& progress, bool append,
               const TXTextureLoader& loadTexture)
{
    TXFileInfo info;
    ReadXFileHeader(data, info);
    if (info.Format == xfText) {
        ReadXFileText(baseFrame.Meshes(), data, append, progress, 100, 0, loadTexture);
    } else if (info.Format == xfBinary) {
        const std::string text = XFileBinaryToText(data, progress, 50, 0);
        // Line numbers of the converted text mean nothing in the file, so placeByLine is off and
        // failures keep the text reader's own message without a line.
        ReadXFileText(baseFrame.Meshes(), text, append, progress, 50, 50, loadTexture, false);
    } else {
        throw EKorvelaError(std::string("File Type Unsupported: ") + XFileFormatName(info.Format));
    }
}

namespace {

// A regular file mapped read-only: large model files are parsed straight from the page cache,
// without zero-filling and copying them into a buffer first.
class TMappedFile {
public:
    explicit TMappedFile(const std::filesystem::path& fileName)
    {
        RefuseIrregularFile(fileName);
        const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw EKorvelaError(CannotOpenMessage(fileName));
        struct stat info {};
        // Only a non-empty regular file is mapped, since a zero-length mmap fails. The descriptor
        // can be closed afterwards because the mapping outlives it until munmap in the destructor.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) {
                Data_ = static_cast<const char*>(at);
                Size_ = static_cast<size_t>(info.st_size);
            }
        }
        ::close(fd);
        if (!Data_)
            Copy_ = ReadWholeFile(fileName); // empty files, and systems that refuse the mapping
    }
    ~TMappedFile()
    {
        if (Data_)
            ::munmap(const_cast<char*>(Data_), Size_);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    std::string_view Text() const
    {
        return Data_ ? std::string_view(Data_, Size_) : std::string_view(Copy_.data(), Copy_.size());
    }

private:
    const char* Data_ = nullptr;
    size_t Size_ = 0;
    std::vector<char> Copy_;
};

} // namespace

void LoadXFile(TGLFrame& baseFrame, const std::filesystem::path& fileName, const TProgressCallback& progress,
               bool append, const TSceneWarning& warn)
{
    const TMappedFile file(fileName);
    // The loader captures fileName and warn by reference, so it is valid only while LoadXFile
    // runs. Any exception while loading the picture becomes a warning and false, and the mesh is
    // left without a texture.
    const TXTextureLoader loadTexture = [&](const std::string& name, TBitmap& picture) {
        try {
            LoadImageFile(picture, SceneTexturePath(fileName, name));
            return true;
        } catch (const std::exception& e) {
            const std::string message = fileName.string() + ": the mesh is drawn without its texture: " + e.what();
            if (warn)
                warn(message);
            else
                std::cerr << "Warning: " << TerminalSafe(message) << '\n';
            return false;
        }
    };
    // Only EKorvelaError gets the file name in front; other exceptions pass through unchanged.
    try {
        ReadXFile(baseFrame, file.Text(), progress, append, loadTexture);
    } catch (const EKorvelaError& e) {
        throw EKorvelaError(fileName.string() + ": " + e.what());
    }
}

} // namespace kv
