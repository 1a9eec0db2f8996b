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

}  // namespace
}  // namespace tervane
