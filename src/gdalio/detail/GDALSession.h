#pragma once
// What every use of GDAL in this library shares: only the allowed drivers registered, GDAL kept
// away from the network and from files beside the one opened, GDAL's own error messages caught
// instead of printed, and datasets closed by their owner.

#include <gdal.h>

#include <memory>
#include <string>

namespace kv {

// The first time it is called: registers the allowed drivers (nothing else) and switches off
// what would make GDAL read beyond the file it is given: network access (its own and PROJ's),
// auxiliary .aux.xml files, world and .tab files, and the listing of the file's folder (so
// external overviews and masks are never found).
void EnsureGDALDrivers();

// The short names of the drivers GDAL may open files with, null-terminated for GDALOpenEx.
const char* const* AllowedDriverNames();

// The drivers georeferenced pictures are opened with (GeoTIFF, PNG, JPEG), null-terminated; PNG
// and JPEG are registered for them alone.
const char* const* PictureDriverNames();

// The formats those drivers read, for messages: "GeoTIFF, SRTM .hgt, ESRI ASCII grid".
const char* AllowedFormatsText();

// While it lives, GDAL's messages go to it instead of stderr; LastError() is the last failure
// GDAL reported on this thread (empty when none).
class TGDALErrorScope {
public:
    TGDALErrorScope();
    ~TGDALErrorScope();
    TGDALErrorScope(const TGDALErrorScope&) = delete;
    TGDALErrorScope& operator=(const TGDALErrorScope&) = delete;

    const std::string& LastError() const { return LastError_; }
    // " (<GDAL's message>)" or empty: the tail of one of our messages.
    std::string Detail() const;

private:
    static void Handler(CPLErr level, CPLErrorNum number, const char* message);
    std::string LastError_;
};

struct TGDALDatasetCloser {
    void operator()(GDALDatasetH dataset) const { GDALClose(dataset); }
};
using TGDALDataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, TGDALDatasetCloser>;

} // namespace kv
