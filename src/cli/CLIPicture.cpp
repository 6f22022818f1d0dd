/*
 * Converts any picture the program can load into a PNG. It takes no options and exactly an input
 * and an output; the output place is checked before decoding. The picture is decoded with terminal
 * progress and encoded to PNG in memory before it is written.
 */
#include "cli/CLICommon.h"

#include "imaging/ImageLib.h"
#include "imaging/PNGWriter.h"
#include "platform/Bitmap.h"
#include "platform/FileIO.h"

#include <string>

namespace kv::cli {

const char* const PictureHelp =
    "Usage: korvela3d-cli picture IN OUT.png\n"
    "\n"
    "Decodes the picture IN as the program loads pictures (by its extension: .jpg/.jpeg,\n"
    ".png, .gif, .tif/.tiff, .tga, .pcx, .lbm; anything else as a Windows bitmap) and\n"
    "saves it as OUT.png (a palette, grey or 8-bit RGB, whichever holds its colours exactly),\n"
    "for batch conversion and for checking the decoders.\n";

int RunPicture(const TArgs& args)
{
    const TSplitArgs split = SplitArgs(args);
    if (!split.Options.empty())
        throw EUsageError{"picture takes no option '" + split.Options.front().Name + "'"};
    if (split.Operands.size() != 2)
        throw EUsageError{"picture needs an IN picture and an OUT.png"};
    CheckWritablePlace(split.Operands[1]);
    TBitmap bitmap;
    const TProgressProc report = TerminalProgress("decoding");
    // Adapts the decoder's stage-and-percent progress to the terminal's percent-only report,
    // ignoring the stage; an empty report is simply not called.
    LoadImageFile(bitmap, split.Operands[0], [&report](TProgressStage, int percent) {
        if (report)
            report(percent);
    });
    WriteFileAtomically(split.Operands[1], EncodePNG(bitmap));
    return 0;
}

} // namespace kv::cli
