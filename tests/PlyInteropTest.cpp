// PLY files between our reader and writer and two readers none of us wrote: numpy mapping the
// body with the header's own dtype (every value to the bit), and CloudCompare's command line
// (which keeps coordinates as floats), both ways and in all three encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "Peers.h"
#include "Ply.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

using test::Xyz;

const std::vector<Xyz>& kPoints = test::kPeerPoints;
const char* const kEncodings[] = {"ascii", "binary_little_endian", "binary_big_endian"};

class PlyInterop : public testing::Test {
protected:
    std::string Numpy(const std::string& arguments) {
        return test::RunPeer(std::string(TERVANE_PLY_PEER) + " " + arguments);
    }
    // CloudCompare without a window; its output when it ends well.
    std::string CloudCompare(const std::string& arguments) {
        return test::RunPeer("QT_QPA_PLATFORM=offscreen '" TERVANE_CLOUDCOMPARE
                             "' -SILENT -AUTO_SAVE OFF " +
                             arguments);
    }
    std::vector<Xyz> Read(const std::string& path, ScanPointSet& points) {
        EXPECT_EQ(ReadPLY({.path = path}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        return test::PointsOf(points);
    }
    void Write(const std::vector<Xyz>& xyz, const std::string& path, bool textForm) {
        ScanPointSet points;
        test::SetPoints(points, xyz);
        ASSERT_EQ(WritePLY({.path = path, .textForm = textForm}, FileContext{points, ui}), 0);
    }
    // The points of a CloudCompare ASCII cloud: x y z first on each line.
    static std::vector<Xyz> AscPoints(const std::string& path) {
        std::vector<Xyz> points;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Xyz p{};
            if (fields >> p[0] >> p[1] >> p[2]) {
                points.push_back(p);
            }
        }
        return points;
    }
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
};

TEST_F(PlyInterop, NumpyReadsEveryValueWeWriteToTheBit) {
    for (const bool textForm : {false, true}) {
        const std::string path = scratch.PathOf(textForm ? "text.ply" : "binary.ply");
        Write(kPoints, path, textForm);
        EXPECT_EQ(test::PeerPoints(Numpy("read '" + path + "'")), kPoints) << path;
    }
}

// Its files put the doubles among a normal, colours and an intensity, with faces and edges
// after the vertices.
TEST_F(PlyInterop, WeReadExactlyWhatNumpyWritesInEveryEncoding) {
    for (const char* encoding : kEncodings) {
        SCOPED_TRACE(encoding);
        const std::string path = scratch.PathOf(std::string(encoding) + ".ply");
        Numpy("write '" + path + "' " + encoding + test::PeerArguments(kPoints));
        ScanPointSet points;
        EXPECT_EQ(Read(path, points), kPoints);
        ASSERT_TRUE(points.ScanVectors);
        EXPECT_EQ((*points.ScanVectors)(5, 3), 1.0);  // nz
    }
}

// Points a float holds closely: CloudCompare keeps coordinates in floats.
const std::vector<Xyz> kFloatPoints = {
    {1.5, -2, 0.25}, {10, 20, 30}, {0.1, 0.2, 0.3}, {-263.951, 1e-3, 42}, {999.999, -0.5, 7}};

void ExpectFloatNear(const std::vector<Xyz>& actual, const std::vector<Xyz>& expected) {
    test::ExpectNearPoints(actual, expected, 1e-7, 1e-7);
}

TEST_F(PlyInterop, CloudCompareReadsOurFiles) {
    for (const bool textForm : {false, true}) {
        const std::string path = scratch.PathOf(textForm ? "text.ply" : "binary.ply");
        Write(kFloatPoints, path, textForm);
        const std::string asc = scratch.PathOf("back.asc");
        CloudCompare("-O '" + path + "' -C_EXPORT_FMT ASC -PREC 12 -SAVE_CLOUDS FILE '" + asc +
                     "'");
        ExpectFloatNear(AscPoints(asc), kFloatPoints);
    }
}

// A cloud with colours and normals, and a mesh with faces, each in the three encodings.
TEST_F(PlyInterop, WeReadWhatCloudCompareWrites) {
    const std::string cloud = scratch.PathOf("cloud.asc");
    {
        std::ofstream out(cloud);
        for (const Xyz& p : kFloatPoints) {
            out << p[0] << ' ' << p[1] << ' ' << p[2] << " 255 128 0\n";
        }
    }
    const std::string mesh = scratch.PathOf("mesh.obj");
    {
        std::ofstream out(mesh);
        for (const Xyz& p : kFloatPoints) {
            out << "v " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        }
        out << "f 1 2 3\nf 1 3 4\nf 2 4 5\n";
    }
    for (const char* encoding : {"ASCII", "BINARY_LE", "BINARY_BE"}) {
        SCOPED_TRACE(encoding);
        const std::string fromCloud = scratch.PathOf(std::string("cloud-") + encoding + ".ply");
        CloudCompare("-O '" + cloud + "' -OCTREE_NORMALS 1000 -C_EXPORT_FMT PLY -PLY_EXPORT_FMT " +
                     encoding + " -SAVE_CLOUDS FILE '" + fromCloud + "'");
        EXPECT_NE(test::ReadFile(fromCloud).find("property uchar red"), std::string::npos);
        ScanPointSet points;
        ExpectFloatNear(Read(fromCloud, points), kFloatPoints);
        EXPECT_TRUE(points.ScanVectors) << "its normals";

        const std::string fromMesh = scratch.PathOf(std::string("mesh-") + encoding + ".ply");
        CloudCompare("-O '" + mesh + "' -M_EXPORT_FMT PLY -PLY_EXPORT_FMT " + encoding +
                     " -SAVE_MESHES FILE '" + fromMesh + "'");
        EXPECT_NE(test::ReadFile(fromMesh).find("element face 3"), std::string::npos);
        ScanPointSet meshPoints;
        ExpectFloatNear(Read(fromMesh, meshPoints), kFloatPoints);
    }
}

}  // namespace
}  // namespace tervane
