// Elevation files are data, never instructions: a file that points GDAL at memory, another file
// or a URL is refused before anything it names is touched, names GDAL would take as an
// instruction never reach it, and nothing beside a GeoTIFF is read.

#include "gdalio/KVElevationFile.h"

#include "support/GDALFixtures.h"
#include "support/TestData.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace kv {
namespace {

using test::TRasterFixture;
using test::TTempDir;

// A socket listening on a free loopback port: whether anything connected to it.
class TListener {
public:
    TListener()
    {
        Socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (Socket_ < 0 || ::bind(Socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(Socket_, 8) != 0 || ::getsockname(Socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback interface");
        Port_ = ntohs(address.sin_port);
    }
    ~TListener() { ::close(Socket_); }
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    std::string URL() const { return "http://127.0.0.1:" + std::to_string(Port_) + "/terrain.tif"; }

    bool Connected() const
    {
        const int connection = ::accept(Socket_, nullptr, nullptr);
        if (connection < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
        ::close(connection);
        return true;
    }

private:
    int Socket_ = -1;
    int Port_ = 0;
};

// A VRT of one Byte band, 16 x 4 cells, whose cells come from `source` (XML of a band's body).
std::string VRT(const std::string& bandAttributes, const std::string& source)
{
    return R"(<VRTDataset rasterXSize="16" rasterYSize="4"><VRTRasterBand dataType="Byte" band="1" )" + bandAttributes +
           ">" + source + "</VRTRasterBand></VRTDataset>\n";
}

std::string SimpleSource(const std::string& sourceName)
{
    return "<SimpleSource><SourceFilename>" + sourceName + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>";
}

void WriteSmallGeoTIFF(const std::filesystem::path& file)
{
    TRasterFixture s;
    s.Cols = 3;
    s.Rows = 2;
    s.Type = GDT_Int16;
    s.CRS = "EPSG:32617";
    s.GeoTransform = {700000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    s.Values = {1, 2, 3, 4, 5, 6};
    test::WriteRaster(file, s);
}

TEST(GDALContainment, FilesAndNamesThatPointElsewhereAreRefusedBeforeAnythingIsFollowed)
{
    TListener listener;
    // Should a request be made, it fails at once instead of waiting for an answer.
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "1");
    TTempDir scratch;
    WriteSmallGeoTIFF(scratch / "real.tif");
    // A valid GeoTIFF in GDAL's memory file system, where only GDAL could find it.
    const std::string memoryName = "/vsimem/korvela3d-containment.tif";
    {
        const std::string bytes = test::ReadFileText(scratch / "real.tif");
        VSILFILE* file = VSIFOpenL(memoryName.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        VSIFWriteL(bytes.data(), 1, bytes.size(), file);
        VSIFCloseL(file);
    }
    struct TCase {
        const char* Name;
        std::string FileName; // in the test's folder when Contents is set, else as given
        std::string Contents;
        const char* Message;
    } cases[] = {
        {"a .dem that is a VRT over GDAL's memory driver", "mem.dem",
         VRT("", SimpleSource("MEM:::DATAPOINTER=0x10,PIXELS=16,LINES=4,BANDS=1,DATATYPE=Byte")),
         "mem.dem: a VRT file; only elevation rasters are read"},
        {"a VRT reading another local file as its cells", "passwd.tif",
         VRT(R"(subClass="VRTRawRasterBand")", R"(<SourceFilename relativeToVRT="0">/etc/passwd</SourceFilename>)"
                                               "<ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
                                               "<LineOffset>16</LineOffset>"),
         "passwd.tif: a VRT file; only elevation rasters are read"},
        {"a VRT after an XML declaration, whose source is a URL", "url.asc",
         "<?xml version=\"1.0\"?>\n" + VRT("", SimpleSource("/vsicurl/" + listener.URL())),
         "url.asc: a VRT file; only elevation rasters are read"},
        {"a ZIP archive named .tif", "archive.tif", std::string("PK\x03\x04", 4) + std::string(60, '\0'),
         "archive.tif: a ZIP archive; only elevation rasters are read"},
        {"a zipped SRTM tile, which GDAL would read through its zip file system", "N45E006.hgt.zip",
         std::string("PK\x03\x04", 4) + std::string(60, '\0'), "N45E006.hgt.zip: an archive; unpack it first"},
        {"GDAL's memory driver named as the file", "MEM:::DATAPOINTER=0x10,PIXELS=16,LINES=4", "",
         "Cannot open file MEM:::"},
        {"a URL named as the file", "/vsicurl/" + listener.URL(), "", "Cannot open file /vsicurl/"},
        {"a file in GDAL's memory file system", memoryName, "", "Cannot open file /vsimem/"},
        {"a GeoTIFF directory named the way GDAL reads it", "GTIFF_DIR:1:" + (scratch / "real.tif").string(), "",
         "Cannot open file GTIFF_DIR:1:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::path file = c.FileName;
        if (!c.Contents.empty()) {
            file = scratch / c.FileName;
            test::WriteFileText(file, c.Contents);
        }
        TDEMArray dem;
        try {
            LoadElevationFile(file, dem);
            ADD_FAILURE() << "loaded";
        } catch (const EKorvelaError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(listener.Connected()) << "a request was made";
    }
    VSIUnlink(memoryName.c_str());

    // The real GeoTIFF beside them still opens.
    TDEMArray dem;
    LoadElevationFile(scratch / "real.tif", dem);
    EXPECT_EQ(test::GridText(dem), "3,2\n1,2,3\n4,5,6\n");
}

TEST(GDALContainment, NothingBesideAGeoTIFFIsRead)
{
    // A GeoTIFF without georeferencing, with an .aux.xml and a world file beside it that would
    // place it: its position stays unknown, and the cells are the file's own.
    TTempDir scratch;
    const auto file = scratch / "bare.tif";
    TRasterFixture s;
    s.Cols = 2;
    s.Rows = 2;
    s.Type = GDT_Int16;
    s.HasGeoTransform = false;
    s.Values = {10, 20, 30, 40};
    test::WriteRaster(file, s);
    test::WriteFileText(scratch / "bare.tif.aux.xml",
                        "<PAMDataset><SRS>EPSG:32617</SRS><GeoTransform>700000, 30, 0, 4000000, 0, -30</GeoTransform>"
                        "<PAMRasterBand band=\"1\"><NoDataValue>10</NoDataValue><Offset>1000</Offset>"
                        "</PAMRasterBand></PAMDataset>\n");
    test::WriteFileText(scratch / "bare.tfw", "30\n0\n0\n-30\n700015\n3999985\n");

    TDEMArray dem;
    LoadElevationFile(file, dem);
    EXPECT_EQ(test::GridText(dem), "2,2\n10,20\n30,40\n");
    EXPECT_EQ(dem.Info.Zone, 0);
    EXPECT_NE(dem.Info.ErrorText.find("Position Unknown"), std::string::npos) << dem.Info.ErrorText;
}

} // namespace
} // namespace kv
