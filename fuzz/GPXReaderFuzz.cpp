// The GPX reader over arbitrary text: it either refuses it with EKorvelaError or gives paths of
// points within the ranges it promises.
#include "platform/KVError.h"
#include "tracks/GPXReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto paths = kv::ParseGPX(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.gpx");
        for (const kv::TGPSPath& path : paths)
            for (const kv::TGeoPoint& p : path.Points)
                if (!(std::abs(p.Latitude) <= 90) || !(std::abs(p.Longitude) <= 180))
                    std::abort();
    } catch (const kv::EKorvelaError&) {
    }
    return 0;
}
