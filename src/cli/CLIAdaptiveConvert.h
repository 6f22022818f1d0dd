#pragma once
// `convert ... --max-error M | --triangles N`: a box of the raster's cells at full resolution,
// meshed adaptively, written as a printable STL solid, with the mesh's measured errors.

#include "terrain/STLWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kv::cli {

struct TAdaptiveRequest {
    std::optional<double> MaxError; // in the working unit
    std::optional<int64_t> Triangles;
    std::optional<std::string> Cells; // "C0,R0,C1,R1"
    bool Wanted() const { return MaxError || Triangles; }
};

// Writes the solid; throws EUsageError for a bad box and EKorvelaError for what cannot be built.
void ConvertAdaptive(const std::string& file, const std::filesystem::path& out, const TAdaptiveRequest& request,
                     double exaggeration, double basePercent, const TPrintOptions& print, bool useFeet);

} // namespace kv::cli
