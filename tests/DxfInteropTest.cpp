// DXF files between our reader and writer and ezdxf, a library none of us wrote: every point
// where it belongs, and nothing that is not a point of the drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "Dxf.h"
#include "Peers.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

using test::Xyz;

std::string Peer(const std::string& arguments) {
    return test::RunPeer(std::string(TERVANE_DXF_PEER) + " " + arguments);
}

std::vector<Xyz> PeerRead(const std::string& path) {
    return test::PeerPoints(Peer("read '" + path + "'"));
}

const std::vector<Xyz>& kPoints = test::kPeerPoints;

class DxfInterop : public testing::Test {
protected:
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
};

TEST_F(DxfInterop, PeerReadsEveryPointWeWrite) {
    ScanPointSet points;
    test::SetPoints(points, kPoints);
    const std::string path = scratch.PathOf("ours.dxf");
    ASSERT_EQ(WriteDXF({.path = path}, FileContext{points, ui}), 0);
    // Ten decimals, and the double nearest to them.
    test::ExpectNearPoints(PeerRead(path), kPoints, 1e-15, 5e-11);
    ScanPointSet empty;
    ASSERT_EQ(WriteDXF({.path = path}, FileContext{empty, ui}), 0);
    EXPECT_TRUE(PeerRead(path).empty());
}

TEST_F(DxfInterop, WeReadExactlyThePointsThePeerWrites) {
    const std::string values = test::PeerArguments(kPoints);
    for (const char* version : {"R12", "R2000"}) {
        SCOPED_TRACE(version);
        const std::string path = scratch.PathOf(std::string("peer-") + version + ".dxf");
        Peer("write '" + path + "' " + version + values);
        ScanPointSet points;
        ASSERT_EQ(ReadDXF({.path = path}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        std::vector<Xyz> read = test::PointsOf(points);
        // The peer writes the shortest text of each double: it reads back to the bit. Its
        // block of one point, inserted at (5, 5) with base (0, 0), puts that point first.
        std::vector<Xyz> expected{{105, 105, 100}};
        expected.insert(expected.end(), kPoints.begin(), kPoints.end());
        EXPECT_EQ(read, expected);
        EXPECT_EQ(PeerRead(path), expected);
    }
}

// Points in blocks are where the CAD program shows them: every insert's placement, nested
// inserts composed, MINSERT grids and object coordinate systems, as the peer explodes them.
TEST_F(DxfInterop, InsertedBlocksPlaceTheirPointsAsThePeerShowsThem) {
    for (const char* version : {"R12", "R2000"}) {
        SCOPED_TRACE(version);
        const std::string path = scratch.PathOf(std::string("blocks-") + version + ".dxf");
        Peer("blocks '" + path + "' " + version);
        ScanPointSet points;
        ASSERT_EQ(ReadDXF({.path = path}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        std::vector<Xyz> read = test::PointsOf(points);
        const std::vector<Xyz> reference = PeerRead(path);
        ASSERT_GT(reference.size(), 20u);
        test::ExpectNearPoints(read, reference, 1e-12, 1e-12);
    }
}

// A drawing whose header states its unit is read in it, as ezdxf converts it; unitless (0)
// leaves the choice to whoever reads it.
TEST_F(DxfInterop, TheHeadersUnitsAsThePeerTakesThem) {
    const struct {
        int code;
        double millimetres;  // 0: none stated
    } rows[] = {{0, 0},      {1, 25.4},   {2, 304.8},  {4, 1},    {5, 10},
                {6, 1000},   {10, 914.4}, {13, 0.001}, {14, 100}, {21, 1200000.0 / 3937},
                {9, 0.0254}, {7, 1e6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const std::string path = scratch.PathOf("units.dxf");
        const std::string said = Peer("units '" + path + "' " + std::to_string(row.code));
        const std::string peer = said.substr(said.find(' ') + 1);
        if (peer.rfind("none", 0) != 0 && row.code != 0) {
            EXPECT_NEAR(std::stod(peer), row.millimetres, row.millimetres * 1e-9);
        }
        EXPECT_EQ(DxfStatesUnits(path, ""), row.millimetres > 0);
        for (const bool inches : {false, true}) {
            ScanPointSet points;
            double stated = 0;
            ASSERT_EQ(ReadDXF({.path = path, .inchesWanted = inches, .fileMillimetres = &stated},
                              FileContext{points, ui}),
                      0)
                << (ui.errors.empty() ? "" : ui.errors.back());
            EXPECT_EQ(stated, row.millimetres);
            // Unstated, the file is taken in the request's units: millimetres here.
            const double factor = (row.millimetres > 0 ? row.millimetres : 1) / (inches ? 25.4 : 1);
            test::ExpectNearPoints(test::PointsOf(points), {{factor, 2 * factor, 3 * factor}},
                                   1e-15, 0);
        }
    }
}

}  // namespace
}  // namespace tervane
