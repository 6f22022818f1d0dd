#pragma once
// admesh, an independent STL checker, run as a peer over the solids we write.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

struct TAdmeshRun {
    int Status = -1;    // admesh's exit status
    std::string Report; // everything it printed
};

bool AdmeshInstalled();
TAdmeshRun RunAdmesh(const std::filesystem::path& stl);

// The number after "label :" in the report, if the report has that line.
std::optional<double> AdmeshFigure(const std::string& report, std::string_view label);

// What admesh had to repair: "label = count" for each repair count that is not 0 (disconnected and
// degenerate facets, fixed edges and normals, reversed facets, backwards edges), "label missing"
// for a count the report lacks. Empty for a closed, consistently oriented solid.
std::vector<std::string> AdmeshRepairs(const std::string& report);

} // namespace kv::test
