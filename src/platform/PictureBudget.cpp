/*
 * Checks a picture reader's claim against the rules in order: pixel count, the ceiling of the
 * compressed data, the per-file memory allowance, then free memory. It throws at the first rule
 * broken, with a message that names the picture and its size.
 */
#include "platform/PictureBudget.h"

#include "platform/KVError.h"
#include "platform/MemoryStatus.h"

namespace kv {

namespace {

// "1032", "31.5"
std::string RatioText(double ratio)
{
    // std::to_string gives six decimals, so 1032 becomes "1032.000000", is stripped to "1032." and
    // then to "1032"; 31.5 ends as "31.5".
    std::string text = std::to_string(ratio);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

void CheckPictureClaim(const std::string& name, const TPictureClaim& claim, uint64_t fileBytes)
{
    const std::string size = std::to_string(claim.Width) + " x " + std::to_string(claim.Height) + " pixels";
    if (claim.Width == 0 || claim.Height == 0)
        throw EKorvelaError(name + ": the picture has no pixels (" + size + ")");
    // The product is taken in long double so that a width and height near 2^32 each cannot wrap a
    // 64-bit count.
    const long double pixels = static_cast<long double>(claim.Width) * claim.Height;
    if (pixels > static_cast<long double>(MaxPicturePixels))
        throw EKorvelaError(name + ": a picture of " + size + " is more than the " + std::to_string(MaxPicturePixels) +
                            " pixels (16384 x 16384) the program reads; no screen or texture needs that many");
    if (claim.Ratio > 0) {
        // Example: 1000 bytes of data at ratio 1032 may yield at most 1,032,000 + 4096 = 1,036,096
        // units, and a claim of more is refused.
        const long double fill = static_cast<long double>(claim.DataBytes) * claim.Ratio + PictureDataSlackBytes;
        if (static_cast<long double>(claim.Decoded) > fill)
            throw EKorvelaError(
                name + ": a picture of " + size + " is far more than " +
                (claim.Data ? "the " + std::to_string(claim.DataBytes) + " bytes of " + claim.Data + " in the file"
                            : "the file's " + std::to_string(claim.DataBytes) + " bytes") +
                " can fill: each byte makes at most " + RatioText(claim.Ratio) + " " + claim.Unit + ", " +
                std::to_string(claim.Decoded) + " are needed; the file is damaged or built to exhaust memory");
    }
    // For a 1 MiB file the allowance is 48 MiB plus 1032 MiB.
    const long double allowed =
        static_cast<long double>(PictureAllowanceBytes) + static_cast<long double>(fileBytes) * PictureBytesPerFileByte;
    if (static_cast<long double>(claim.MemoryBytes) > allowed)
        throw EKorvelaError(name + ": a picture of " + size + " needs " + std::to_string(claim.MemoryBytes) +
                            " bytes of memory, more than a file of " + std::to_string(fileBytes) + " bytes may take (" +
                            std::to_string(PictureAllowanceBytes >> 20) + " MiB and " +
                            std::to_string(PictureBytesPerFileByte) + " bytes for each byte of the file)");
    if (static_cast<long double>(claim.MemoryBytes) > static_cast<long double>(AvailableMemoryBytes()))
        throw EKorvelaError(name + ": a picture of " + size + " needs more memory than is available");
}

} // namespace kv
