#pragma once
// GPS tracks from GPX files: every track segment (<trk><trkseg><trkpt>) and every route
// (<rte><rtept>) becomes one path of WGS84 positions, in the file's order. Waypoints, times and
// extensions are not read; an element's namespace prefix is ignored (gpx:trkpt is trkpt).
//
// Files are data from anywhere: the file may hold at most MaxGPXFileBytes and all paths together
// MaxGPXPoints points; every point needs lat and lon attributes that read wholly as numbers
// within -90..90 and -180..180. A failure names the file and the line ("walk.gpx line 12:
// trkpt has lat "abc", not a number").

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TGeoPoint {
    double Latitude = 0.0;  // degrees north
    double Longitude = 0.0; // degrees east
};

struct TGPSPath {
    std::string Name; // the track's or route's <name>, or empty
    std::vector<TGeoPoint> Points;
};

inline constexpr uint64_t MaxGPXFileBytes = uint64_t{64} << 20;
inline constexpr size_t MaxGPXPoints = 2'000'000;

// The paths of a GPX text; `fileName` names the file in messages. Paths of one point are kept
// (a point draws no line). Throws EKorvelaError for text that is not XML, not GPX (no <gpx> root),
// a malformed point, too many points, or a file without a single point.
// `maxPoints` is the limit on all points together.
std::vector<TGPSPath> ParseGPX(std::string_view text, const std::string& fileName, size_t maxPoints = MaxGPXPoints);

// ParseGPX of the file, read through ReadWholeFile (regular files only, at most MaxGPXFileBytes).
std::vector<TGPSPath> ReadGPXFile(const std::filesystem::path& fileName);

} // namespace kv
