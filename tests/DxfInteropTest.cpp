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
    for (const Xyz& p : kPoints) {
        const int32_t n = points.AddPoint();
        std::copy(p.begin(), p.end(), points.ScanPoints.Row(n));
    }
    const std::string path = scratch.PathOf("ours.dxf");
    ASSERT_EQ(WriteDXF(path, std::nullopt, FileContext{points, ui}), 0);
    // Ten decimals, and the double nearest to them.
    test::ExpectNearPoints(PeerRead(path), kPoints, 1e-15, 5e-11);
    ScanPointSet empty;
    ASSERT_EQ(WriteDXF(path, std::nullopt, FileContext{empty, ui}), 0);
    EXPECT_TRUE(PeerRead(path).empty());
}

TEST_F(DxfInterop, WeReadExactlyThePointsThePeerWrites) {
    const std::string values = test::PeerArguments(kPoints);
    for (const char* version : {"R12", "R2000"}) {
        SCOPED_TRACE(version);
        const std::string path = scratch.PathOf(std::string("peer-") + version + ".dxf");
        Peer("write '" + path + "' " + version + values);
        ScanPointSet points;
        points.ReplacePoints = true;
        ASSERT_EQ(ReadDXF(path, false, false, std::nullopt, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        std::vector<Xyz> read;
        for (int32_t p = 1; p <= points.PointCount; ++p) {
            read.push_back(
                {points.ScanPoints(0, p), points.ScanPoints(1, p), points.ScanPoints(2, p)});
        }
        // The peer writes the shortest text of each double: it reads back to the bit.
        EXPECT_EQ(read, kPoints);
        EXPECT_EQ(PeerRead(path), kPoints);
    }
}

}  // namespace
}  // namespace tervane
