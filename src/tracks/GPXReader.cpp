/*
 * Turns GPX text into GPS paths using pugixml. TGPXParser loads the document, checks that the
 * root's local name is gpx, and then walks the root's children. Each trkseg of a trk becomes its
 * own path carrying the track's name, and each rte becomes one path. One point counter runs across
 * all paths to enforce maxPoints. Fail turns pugixml's byte offsets into line numbers for the
 * messages. ReadGPXFile reads the file under the byte limit and calls ParseGPX with the default
 * point limit.
 */
#include "tracks/GPXReader.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

// The line of a byte of the text, counted from 1.
int64_t LineOf(std::string_view text, ptrdiff_t offset)
{
    const size_t at = offset < 0 ? 0 : std::min(static_cast<size_t>(offset), text.size());
    return 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n');
}

// The element's name without a namespace prefix.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    // Only the part after the first colon is kept, so "gpx:trkpt" gives "trkpt"; a name without a
    // colon is returned whole.
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class TGPXParser {
public:
    TGPXParser(std::string_view text, const std::string& fileName, size_t maxPoints)
        : Text_(text), FileName_(fileName), MaxPoints_(maxPoints)
    {
    }

    std::vector<TGPSPath> Parse()
    {
        pugi::xml_document doc;
        // Entities and DOCTYPE declarations are never expanded by pugixml; nothing outside the
        // text is read.
        const pugi::xml_parse_result result =
            doc.load_buffer(Text_.data(), Text_.size(), pugi::parse_default, pugi::encoding_utf8);
        // result.offset is where parsing stopped, reported as a line by Fail.
        if (!result)
            Fail(result.offset, std::string("not valid XML: ") + result.description());
        const pugi::xml_node root = doc.document_element();
        if (LocalName(root) != "gpx")
            Fail(root.offset_debug(),
                 "not a GPX file: the root element is <" + std::string(root.name()) + ">, not <gpx>");
        for (const pugi::xml_node& child : root.children()) {
            const std::string_view kind = LocalName(child);
            // Segments of one track are not joined, and children other than trk and rte
            // (waypoints, metadata) are skipped.
            if (kind == "trk") {
                const std::string name = NameOf(child);
                for (const pugi::xml_node& segment : child.children())
                    if (LocalName(segment) == "trkseg")
                        ReadPoints(segment, "trkpt", name);
            } else if (kind == "rte") {
                ReadPoints(child, "rtept", NameOf(child));
            }
        }
        // Paths without points are never stored, so a zero count means Paths_ is empty too.
        if (Points_ == 0)
            throw EKorvelaError(FileName_ + ": the GPX file holds no track or route point");
        return std::move(Paths_);
    }

private:
    [[noreturn]] void Fail(ptrdiff_t offset, const std::string& what) const
    {
        throw EKorvelaError(FileName_ + " line " + std::to_string(LineOf(Text_, offset)) + ": " + what);
    }

    static std::string NameOf(const pugi::xml_node& element)
    {
        // The first <name> child wins; an element without one gives an empty name.
        for (const pugi::xml_node& child : element.children())
            if (LocalName(child) == "name")
                return child.text().get();
        return {};
    }

    double Coordinate(const pugi::xml_node& point, const char* attribute, double limit) const
    {
        const pugi::xml_attribute value = point.attribute(attribute);
        const std::string kind(point.name());
        if (!value)
            Fail(point.offset_debug(), kind + " has no " + attribute + " attribute");
        const char* text = value.value();
        const char* end = text + std::strlen(text);
        // Only spaces, tabs and one leading '+' are stripped, because from_chars accepts neither.
        // For example, " +12.5 " is read as "12.5".
        while (text < end && (*text == ' ' || *text == '\t'))
            ++text;
        while (end > text && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        if (text < end && *text == '+')
            ++text;
        double number = 0.0;
        const auto [stop, ec] = std::from_chars(text, end, number);
        // These reject parse errors and out-of-range text such as "1e400", trailing junk like
        // "12x", text that is empty after trimming, and the "inf" or "nan" that from_chars would
        // accept.
        if (ec != std::errc() || stop != end || text == end || !std::isfinite(number))
            Fail(point.offset_debug(), kind + " has " + attribute + " \"" + value.value() + "\", not a number");
        // The limit is inclusive: 90 passes and 90.0001 fails.
        if (std::abs(number) > limit)
            Fail(point.offset_debug(), kind + " has " + attribute + " " + value.value() + ", outside -" +
                                           std::to_string(int(limit)) + ".." + std::to_string(int(limit)));
        return number;
    }

    void ReadPoints(const pugi::xml_node& parent, std::string_view pointName, const std::string& name)
    {
        TGPSPath path;
        path.Name = name;
        for (const pugi::xml_node& point : parent.children()) {
            if (LocalName(point) != pointName)
                continue;
            // The count rises before the check, so with maxPoints 2 the third point fails,
            // whichever path it is in.
            if (++Points_ > MaxPoints_)
                Fail(point.offset_debug(), "more than " + std::to_string(MaxPoints_) + " track and route points");
            // lat is read first, so a point missing both attributes reports lat.
            path.Points.push_back({Coordinate(point, "lat", 90.0), Coordinate(point, "lon", 180.0)});
        }
        // An empty trkseg or rte adds no path.
        if (!path.Points.empty())
            Paths_.push_back(std::move(path));
    }

    std::string_view Text_;
    // This is held by reference, so the parser must not outlive the caller's string; ParseGPX uses
    // it only within one call.
    const std::string& FileName_;
    std::vector<TGPSPath> Paths_;
    size_t MaxPoints_;
    size_t Points_ = 0;
};

} // namespace

std::vector<TGPSPath> ParseGPX(std::string_view text, const std::string& fileName, size_t maxPoints)
{
    // A fresh parser per call starts the point count at zero.
    return TGPXParser(text, fileName, maxPoints).Parse();
}

std::vector<TGPSPath> ReadGPXFile(const std::filesystem::path& fileName)
{
    // ReadWholeFile enforces the byte limit; messages name the path as given.
    const std::vector<char> bytes = ReadWholeFile(fileName, MaxGPXFileBytes);
    return ParseGPX(std::string_view(bytes.data(), bytes.size()), fileName.string());
}

} // namespace kv
