/*
 * Helpers the commands share for reading their arguments: help requests, option values, the units
 * options, and the split of the argument list into options and operands.
 */
#include "cli/CLICommon.h"

#include <cstring>

namespace kv::cli {

std::string OutputErrorMessage(int error)
{
    return std::string("Cannot write the output: ") + std::strerror(error);
}

bool WantsHelp(const TArgs& args)
{
    for (const std::string& arg : args) {
        // Arguments after "--" are operands, so a --help there asks for nothing.
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

const std::string& OptionValue(const TOption& option)
{
    if (!option.Value)
        throw EUsageError{option.Name + " needs a value"};
    return *option.Value;
}

std::optional<bool> UnitsOption(const TOption& option)
{
    if (option.Name == "--feet")
        return true;
    if (option.Name == "--meters")
        return false;
    return std::nullopt;
}

TSplitArgs SplitArgs(const TArgs& args, std::initializer_list<std::string_view> valued)
{
    // Forwards to the span overload, so brace lists such as {"--box"} work too.
    return SplitArgs(args, std::span<const std::string_view>(valued.begin(), valued.size()));
}

TSplitArgs SplitArgs(const TArgs& args, std::span<const std::string_view> valued)
{
    TSplitArgs split;
    const auto takesValue = [&](std::string_view name) {
        for (std::string_view v : valued)
            if (v == name)
                return true;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            split.Operands.insert(split.Operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        // A lone "-" is an operand, and so is any text that does not start with '-'.
        if (arg.size() < 2 || arg[0] != '-') {
            split.Operands.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        TOption option{arg.substr(0, equals), std::nullopt};
        if (equals != std::string::npos) {
            if (!takesValue(option.Name))
                throw EUsageError{"option '" + option.Name + "' takes no value"};
            option.Value = arg.substr(equals + 1);
        } else if (takesValue(option.Name) && i + 1 < args.size()) {
            option.Value = args[++i];
        }
        split.Options.push_back(std::move(option));
    }
    return split;
}

} // namespace kv::cli
