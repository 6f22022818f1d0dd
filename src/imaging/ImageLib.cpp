/*
 * Chooses a picture decoder by file extension and hands it the bytes. LoadImageFile reads the
 * whole file, capped at MaxPictureFileBytes, then calls LoadImageData with only the file's leaf
 * name. That name both selects the decoder and labels the decoder's error messages.
 */
#include "imaging/ImageLib.h"

#include "imaging/GIFReader.h"
#include "imaging/JPEGReader.h"
#include "imaging/LBMReader.h"
#include "imaging/PCXReader.h"
#include "imaging/PNGReader.h"
#include "imaging/TGAReader.h"
#include "imaging/TIFFLibrary.h"
#include "imaging/TIFFReader.h"
#include "platform/BMPFile.h"
#include "platform/FileIO.h"
#include "platform/PictureBudget.h"
#include "platform/TextCase.h"

#include <vector>

namespace kv {

TPictureFormat PictureFormatOf(const std::filesystem::path& fileName)
{
    // The extension keeps its leading dot, so it compares against ".jpg" and the like; a name
    // without one gives an empty string and falls through to the bitmap reader.
    const std::string extension = fileName.extension().string();
    const auto is = [&](const char* candidate) { return SameTextIgnoringCase(extension, candidate); };
    if (is(".jpg") || is(".jpeg"))
        return pfmJPEG;
    if (is(".tif") || is(".tiff"))
        return pfmTIFF;
    if (is(".gif"))
        return pfmGIF;
    if (is(".png"))
        return pfmPNG;
    if (is(".tga"))
        return pfmTGA;
    if (is(".pcx"))
        return pfmPCX;
    if (is(".lbm"))
        return pfmLBM;
    return pfmBMP;
}

void LoadImageData(TBitmap& bitmap, std::span<const uint8_t> data, const std::string& name,
                   const TImageProgress& progress)
{
    switch (PictureFormatOf(name)) {
    case pfmJPEG:
        ReadJPEG(data, bitmap, progress, name);
        break;
    case pfmTIFF:
        // The program's own TIFF reader runs first. Only its ETIFFUnsupportedError hands the same
        // bytes to the library reader; any other error propagates unchanged.
        try {
            ReadTIFF(data, bitmap, progress, name);
        } catch (const ETIFFUnsupportedError&) {
            ReadTIFFWithLibrary(data, bitmap, progress, name);
        }
        break;
    case pfmGIF:
        ReadGIF(data, bitmap, progress, name);
        break;
    case pfmPNG:
        ReadPNG(data, bitmap, progress, name);
        break;
    case pfmTGA:
        ReadTGA(data, bitmap, progress, name);
        break;
    case pfmPCX:
        ReadPCX(data, bitmap, progress, name);
        break;
    case pfmLBM:
        ReadLBM(data, bitmap, progress, name);
        break;
    case pfmBMP:
        bitmap = LoadBMPStream({reinterpret_cast<const char*>(data.data()), data.size()}, name);
        break;
    }
}

void LoadImageFile(TBitmap& bitmap, const std::filesystem::path& fileName, const TImageProgress& progress)
{
    // The leaf name alone goes on below, so a directory part never affects format choice or
    // messages.
    const std::vector<char> bytes = ReadWholeFile(fileName, MaxPictureFileBytes);
    LoadImageData(bitmap, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, fileName.filename().string(),
                  progress);
}

} // namespace kv
