// The --view option of the commands that draw a terrain.

#include "cli/CLICommon.h"
#include "cli/CLIRender.h"
#include "cli/CLITerrainInput.h"

namespace kv::cli {

TViewDirection ParseViewOption(const TOption& option)
{
    const std::string value = OptionValue(option);
    if (value == "front")
        return vdFront;
    if (value == "oblique")
        return vdOblique;
    if (value == "top")
        return vdTop;
    throw EUsageError{"--view takes front, oblique or top, found '" + value + "'"};
}

} // namespace kv::cli
