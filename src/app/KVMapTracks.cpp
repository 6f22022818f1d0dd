/*
 * Turns the document's GPS tracks into paths among a grid's cells and draws the parts that fall
 * inside a map frame.
 */
#include "app/KVMapTracks.h"

#include "gdalio/GridPlacement.h"
#include "platform/KVError.h"
#include "terrain/TrackDrape.h"

namespace kv {

std::vector<TCellPath> TrackCellPaths(const std::vector<TGPSPath>& tracks, const TDEMInfo& info, int32_t rows)
{
    std::vector<TCellPath> paths;
    // Exactly one cell path per track, in track order.
    paths.reserve(tracks.size());
    for (const TGPSPath& track : tracks)
        paths.push_back(CellPointsOfWGS84(info, rows, track.Points));
    return paths;
}

int32_t DrawTracksOverMap(TBitmap& picture, const std::vector<TGPSPath>& tracks, const TDEMInfo& info, int32_t rows,
                          const TMapCellFrame& frame)
{
    if (tracks.empty())
        return 0;
    std::vector<TCellPath> paths;
    // The conversion throws when the grid's place on the ground is unknown. Catching it here turns
    // that case into zero segments drawn, so redrawing a map never fails because of tracks.
    try {
        paths = TrackCellPaths(tracks, info, rows);
    } catch (const EKorvelaError&) {
        return 0; // a grid that does not say where it lies shows no track
    }
    const std::vector<TMapSegment> segments = TrackSegmentsOnMap(paths, frame);
    DrawTrackSegments(picture, segments, frame, DefaultTrackColor);
    return int32_t(segments.size());
}

} // namespace kv
