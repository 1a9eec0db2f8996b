// Text point clouds between our reader and writer and two readers and writers none of us
// wrote: numpy's loadtxt reading what we write (every value to the bit), and CloudCompare's
// command line (which keeps coordinates as floats) both ways, with its separators, header,
// point count, colours and normals.
#include <gtest/gtest.h>

#include <fstream>

#include "Peers.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "Xyz.h"

namespace tervane {
namespace {

using test::Xyz;

// Points a float holds closely: CloudCompare keeps coordinates in floats.
const std::vector<Xyz> kFloatPoints = {
    {1.5, -2, 0.25}, {10, 20, 30}, {0.1, 0.2, 0.3}, {-263.951, 1e-3, 42}, {999.999, -0.5, 7}};

class XyzInterop : public testing::Test {
protected:
    std::string CloudCompare(const std::string& arguments) {
        return test::RunPeer("QT_QPA_PLATFORM=offscreen '" TERVANE_CLOUDCOMPARE
                             "' -SILENT -AUTO_SAVE OFF " +
                             arguments);
    }
    void Write(const std::vector<Xyz>& xyz, const std::string& path) {
        ScanPointSet points;
        test::SetPoints(points, xyz);
        ASSERT_EQ(WriteXYZ({.path = path}, FileContext{points, ui}), 0);
    }
    std::vector<Xyz> Read(const std::string& path, ScanPointSet& points,
                          LeftOut* leftOut = nullptr) {
        EXPECT_EQ(ReadXYZ({.path = path, .leftOut = leftOut}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        return test::PointsOf(points);
    }
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
};

TEST_F(XyzInterop, NumpyLoadtxtReadsEveryValueWeWriteToTheBit) {
    const std::string path = scratch.PathOf("cloud.xyz");
    Write(test::kPeerPoints, path);
    const std::string output = test::RunPeer(
        "/usr/bin/python3 -c 'import numpy, sys; a = numpy.loadtxt(sys.argv[1], ndmin=2); "
        "print(\"POINTS\", len(a)); [print(\" \".join(repr(float(v)) for v in p)) for p in a]' '" +
        path + "'");
    EXPECT_EQ(test::PeerPoints(output), test::kPeerPoints);
}

TEST_F(XyzInterop, CloudCompareReadsOurFiles) {
    for (const char* name : {"ours.xyz", "ours.pts", "ours.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch.PathOf(name);
        Write(kFloatPoints, path);
        const std::string back = scratch.PathOf("back.asc");
        CloudCompare("-O '" + path + "' -C_EXPORT_FMT ASC -PREC 12 -SAVE_CLOUDS FILE '" + back +
                     "'");
        ScanPointSet points;
        test::ExpectNearPoints(Read(back, points), kFloatPoints, 1e-7, 1e-7);
    }
}

// CloudCompare's text exports with each of its separators, with and without its header and
// point count, of a cloud with colours and normals.
TEST_F(XyzInterop, WeReadWhatCloudCompareWrites) {
    const std::string cloud = scratch.PathOf("cloud.xyz");
    {
        std::ofstream out(cloud);
        out << "//X Y Z R G B\n";
        for (const Xyz& p : kFloatPoints) {
            out << p[0] << ' ' << p[1] << ' ' << p[2] << " 255 128 0\n";
        }
    }
    for (const char* options : {"-SEP SPACE -ADD_HEADER", "-SEP SEMICOLON -ADD_HEADER",
                                "-SEP COMMA -ADD_HEADER -ADD_PTS_COUNT", "-SEP TAB -ADD_HEADER",
                                "-SEP SPACE -ADD_PTS_COUNT"}) {
        SCOPED_TRACE(options);
        const std::string exported = scratch.PathOf("exported.asc");
        CloudCompare("-O '" + cloud + "' -OCTREE_NORMALS 1000 -C_EXPORT_FMT ASC -PREC 12 " +
                     options + " -SAVE_CLOUDS FILE '" + exported + "'");
        ScanPointSet points;
        LeftOut leftOut;
        const bool header = std::string(options).find("HEADER") != std::string::npos;
        if (!header) {
            // Nine values a line and no names: x, y, z, the rest left out by their place.
            test::ExpectNearPoints(Read(exported, points, &leftOut), kFloatPoints, 1e-7, 1e-7);
            EXPECT_FALSE(points.ScanVectors);
            EXPECT_EQ(leftOut.columns.size(), 6U) << test::ReadFile(exported).substr(0, 200);
            continue;
        }
        test::ExpectNearPoints(Read(exported, points, &leftOut), kFloatPoints, 1e-7, 1e-7);
        EXPECT_TRUE(points.ScanVectors)
            << "its normals: " << test::ReadFile(exported).substr(0, 200);
        EXPECT_EQ(leftOut.columns.size(), 3U) << "its colours";
    }
}

}  // namespace
}  // namespace tervane
