/*
 * Runs the admesh command-line tool through the shell and reads figures out of its text report.
 * RunAdmesh captures everything admesh prints, errors included. AdmeshRepairs then takes each
 * repair count from that report through AdmeshFigure.
 */
#include "support/AdmeshPeer.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sys/wait.h>

namespace kv::test {

bool AdmeshInstalled()
{
    // std::system returns 0 only when the shell ran and admesh exited with 0. Its output is
    // discarded.
    return std::system("admesh --version > /dev/null 2>&1") == 0;
}

TAdmeshRun RunAdmesh(const std::filesystem::path& stl)
{
    TAdmeshRun run;
    // The path is wrapped in single quotes for the shell, and 2>&1 folds error messages into the
    // report.
    FILE* pipe = popen(("admesh '" + stl.string() + "' 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads until fread returns 0 at end of output.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.Report.append(buffer, n);
    const int status = pclose(pipe);
    // Status is -1 when admesh did not exit normally, for example when a signal killed it.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::optional<double> AdmeshFigure(const std::string& report, std::string_view label)
{
    std::smatch match;
    // The label is used as regex text, followed by optional spaces, a colon and a number. The
    // first such line wins; "Edges fixed : 3" gives 3.
    if (!std::regex_search(report, match, std::regex(std::string(label) + R"(\s*:\s*(-?[0-9.]+))")))
        return std::nullopt;
    return std::stod(match[1].str());
}

std::vector<std::string> AdmeshRepairs(const std::string& report)
{
    std::vector<std::string> repairs;
    for (const char* label : {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets reversed",
                              "Backwards edges", "Normals fixed"}) {
        const std::optional<double> count = AdmeshFigure(report, label);
        // A missing line and a nonzero count are both reported, so an empty result needs every
        // label present with 0.
        if (!count)
            repairs.push_back(std::string(label) + " missing");
        else if (*count != 0)
            repairs.push_back(std::string(label) + " = " + std::to_string(*count));
    }
    return repairs;
}

} // namespace kv::test
