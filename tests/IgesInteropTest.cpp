// IGES files between our reader and writer and OpenCASCADE's translator, which none of us
// wrote: every point where it belongs, in millimetres, inches and metres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Iges.h"
#include "IgesLines.h"
#include "Peers.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"

namespace tervane {
namespace {

using test::Xyz;

// The points the peer reads (in millimetres).
std::vector<Xyz> PeerRead(const std::string& path) {
    return test::PeerPoints(test::RunPeer(std::string(TERVANE_IGES_PEER) + " read '" + path + "'"));
}

void PeerWrite(const std::string& path, const char* unit, const std::vector<Xyz>& points) {
    test::RunPeer(std::string(TERVANE_IGES_PEER) + " write '" + path + "' " + unit +
                  test::PeerArguments(points));
}

// The peers' points, and one whose record takes two Parameter lines.
const std::vector<Xyz> kPoints = [] {
    std::vector<Xyz> points = test::kPeerPoints;
    points.push_back({-1.23456789012345e-100, 9.87654321098765e200, -0.00123456789012345});
    return points;
}();

class IgesInterop : public testing::Test {
protected:
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
};

TEST_F(IgesInterop, PeerReadsEveryPointWeWrite) {
    for (const bool inches : {false, true}) {
        SCOPED_TRACE(inches ? "inches" : "millimetres");
        ScanPointSet points;
        test::SetPoints(points, kPoints);
        const std::string path = scratch.PathOf(inches ? "ours-in.igs" : "ours-mm.igs");
        ASSERT_EQ(WriteIGES({.path = path, .inches = inches}, FileContext{points, ui}), 0);
        test::ExpectNearPoints(PeerRead(path), test::Scaled(kPoints, inches ? 25.4 : 1), 1e-14,
                               1e-12);
    }
    ScanPointSet empty;
    const std::string path = scratch.PathOf("empty.igs");
    ASSERT_EQ(WriteIGES({.path = path}, FileContext{empty, ui}), 0);
    EXPECT_TRUE(PeerRead(path).empty());
}

// Whatever the length of the output's path (its name stands in the Global section), the peer
// loads the file with no fail and no warning: no number of the section is cut between lines.
TEST_F(IgesInterop, PeerLoadsOurFilesForPathsOfEveryLength) {
    ScanPointSet points;
    const int32_t n = points.AddPoint();
    std::copy(kPoints[0].begin(), kPoints[0].end(), points.ScanPoints.Row(n));
    std::string files;
    for (size_t length = 1; length <= 200; ++length) {
        const std::string path = scratch.PathOf(std::string(length, 'p'));
        ASSERT_EQ(WriteIGES({.path = path}, FileContext{points, ui}), 0);
        files += " '" + path + "'";
    }
    const std::string report = test::RunPeer(std::string(TERVANE_IGES_PEER) + " check" + files);
    EXPECT_NE(report.find("FAILS 0\n"), std::string::npos) << report;
}

// Subfigures as the peer places them. It drops an instance whose scale is not 1, so here all
// are 1; scales are checked against hand-worked points in the reader's own tests.
TEST_F(IgesInterop, SubfiguresArePlacedAsThePeerPlacesThem) {
    const std::string path = scratch.WriteFile("subfigures.igs", test::SubfigureFile(1, 1, false));
    ScanPointSet points;
    ASSERT_EQ(ReadIGES({.path = path}, FileContext{points, ui}), 0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    std::vector<Xyz> read = test::PointsOf(points);
    std::vector<Xyz> peer = PeerRead(path);
    ASSERT_EQ(peer.size(), 7u);
    std::sort(read.begin(), read.end());
    std::sort(peer.begin(), peer.end());
    test::ExpectNearPoints(read, peer, 1e-15, 1e-12);
}

// Points other entities use are construction points for the peer as for us: only the
// independent ones are read, and a comment after a record is none.
TEST_F(IgesInterop, ConstructionPointsAreLeftOutAsThePeerLeavesThem) {
    std::string dependent = test::Entry(116, 2, 0, 3);
    dependent.replace(64, 8, "00010000");
    const std::string path = scratch.WriteFile(
        "construction.igs",
        test::Line("S", 'S', 1) + test::Line("1H,,1H;,,,,,32,38,7,308,15,,1.,2,2HMM;", 'G', 1) +
            test::Entry(116, 1, 0, 1) + dependent + test::Entry(116, 4, 0, 5) +
            test::Line("116,1.,2.,3.;", 'P', 1, 1) +
            test::Line("116,4.,5.,6.;A COMMENT THAT", 'P', 2, 3) +
            test::Line("RUNS ON;", 'P', 3, 3) + test::Line("116,7.,8.,9.;", 'P', 4, 5) +
            test::Line("S0000001G0000001D0000006P0000004", 'T', 1));
    ScanPointSet points;
    ASSERT_EQ(ReadIGES({.path = path}, FileContext{points, ui}), 0)
        << (ui.errors.empty() ? "" : ui.errors.back());
    std::vector<Xyz> read = test::PointsOf(points);
    std::vector<Xyz> peer = PeerRead(path);
    std::sort(read.begin(), read.end());
    std::sort(peer.begin(), peer.end());
    EXPECT_EQ(read, (std::vector<Xyz>{{1, 2, 3}, {7, 8, 9}}));
    EXPECT_EQ(read, peer);
}

TEST_F(IgesInterop, WeReadEveryPointThePeerWrites) {
    for (const char* unit : {"MM", "IN", "M"}) {
        SCOPED_TRACE(unit);
        const std::string path = scratch.PathOf(std::string("peer-") + unit + ".igs");
        PeerWrite(path, unit, kPoints);
        ScanPointSet points;
        ASSERT_EQ(ReadIGES({.path = path}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        std::vector<Xyz> read = test::PointsOf(points);
        // The peer writes ten significant digits.
        test::ExpectNearPoints(read, kPoints, 2e-9, 1e-12);
    }
}

}  // namespace
}  // namespace tervane
