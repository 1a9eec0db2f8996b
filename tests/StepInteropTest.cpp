// STEP files between our reader and writer and OpenCASCADE's STEP translator, which none of us
// wrote: every point where it belongs, in millimetres and inches, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Peers.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "ScratchDir.h"
#include "Step.h"
#include "StepAssemblies.h"

namespace tervane {
namespace {

using test::Xyz;

std::string Peer(const std::string& arguments) {
    return test::RunPeer(std::string(TERVANE_STEP_PEER) + " " + arguments);
}

const std::vector<Xyz>& kPoints = test::kPeerPoints;

class StepInterop : public testing::Test {
protected:
    test::ScratchDir scratch;
    test::RecordingFileUi ui;
};

// Written with 15 significant digits; the peer reads them in millimetres.
TEST_F(StepInterop, PeerReadsEveryPointWeWrite) {
    for (const bool inches : {false, true}) {
        SCOPED_TRACE(inches ? "inches" : "millimetres");
        ScanPointSet points;
        test::SetPoints(points, kPoints);
        const std::string path = scratch.PathOf(inches ? "ours-in.stp" : "ours-mm.stp");
        ASSERT_EQ(WriteSTEP({.path = path, .inches = inches}, FileContext{points, ui}), 0);
        const std::vector<Xyz> read = test::PeerPoints(Peer("read '" + path + "'"));
        test::ExpectNearPoints(read, test::Scaled(kPoints, inches ? 25.4 : 1), 1e-14, 1e-12);
    }
}

// The peer writes 12 or 13 significant digits, in inches after converting to them.
TEST_F(StepInterop, WeReadThePointsThePeerWrites) {
    for (const char* unit : {"MM", "INCH"}) {
        SCOPED_TRACE(unit);
        const std::string path = scratch.PathOf(std::string("peer-") + unit + ".stp");
        Peer("write '" + path + "' " + unit + test::PeerArguments(kPoints));
        ScanPointSet points;
        ASSERT_EQ(ReadSTEP({.path = path}, FileContext{points, ui}), 0)
            << (ui.errors.empty() ? "" : ui.errors.back());
        test::ExpectNearPoints(test::PointsOf(points), kPoints, 1e-11, 1e-12);
    }
}

// A drawing's point sets are no more the model's points for the peer than for us.
TEST_F(StepInterop, ADrawingsPointsAreNoneOfTheModels) {
    const std::string path = scratch.WriteFile(
        "drawing.stp",
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
        "FILE_NAME('d','',(''),(''),'','','');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\n"
        "DATA;\n#20=(GEOMETRIC_REPRESENTATION_CONTEXT(2)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
        "REPRESENTATION_CONTEXT('',''));\n"
        "#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
        "#40=DRAUGHTING_MODEL('',(#400),#20);\n#400=GEOMETRIC_SET('',(#401,#402));\n"
        "#401=CARTESIAN_POINT('',(7.,7.));\n#402=CARTESIAN_POINT('',(1.,2.));\n"
        "ENDSEC;\nEND-ISO-10303-21;\n");
    EXPECT_TRUE(test::PeerPoints(Peer("read '" + path + "'")).empty());
    ScanPointSet points;
    EXPECT_EQ(ReadSTEP({.path = path}, FileContext{points, ui}), -1);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("a drawing's"), std::string::npos) << ui.errors[0];
}

// Assemblies as OpenCASCADE places them: a part used twice in a subassembly used twice,
// turned and moved, beside a part in inches; the same with the relationships written the other
// way round; and representations mapped into another.
TEST_F(StepInterop, AssembliesPlaceTheirPartsAsThePeerDoes) {
    const std::vector<Xyz> part{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    const auto assembly = [&](bool reversed) {
        test::StepAssembly file;
        const int p = file.Part(part);
        const int q = file.Part({{1, 1, 1}}, true);
        const int sub = file.Assembly();
        const int top = file.Assembly();
        file.Use(sub, p, {10, 0, 0}, {0, 0, 1}, {1, 0, 0}, reversed);
        file.Use(sub, p, {0, 10, 0}, {0, 0, 1}, {0, 1, 0}, reversed);
        file.Use(top, sub, {0, 0, 100}, {0, 0, 1}, {1, 0, 0}, reversed);
        file.Use(top, sub, {100, 0, 0}, {0, -1, 0}, {1, 0, 0}, reversed);
        file.Use(top, q, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, reversed);
        return file.File();
    };
    const auto mapped = [&] {
        test::StepAssembly file;
        const int shape = file.Part(part, false, false);
        const int top = file.Assembly();
        file.Map(top, shape, {5, 5, 5}, {0, 0, 1}, {0, 1, 0});
        file.Map(top, shape, {-5, 0, 0}, {1, 0, 0}, {0, 0, 1});
        return file.File();
    };
    const struct {
        const char* name;
        std::string file;
        size_t points;
    } rows[] = {{"two levels", assembly(false), 13},
                {"relationships the other way", assembly(true), 13},
                {"mapped items", mapped(), 6}};
    const auto sorted = [](std::vector<Xyz> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = scratch.WriteFile("assembly.stp", row.file);
        const std::vector<Xyz> peer = sorted(test::PeerPoints(Peer("read '" + path + "'")));
        ASSERT_EQ(peer.size(), row.points);
        for (const bool inches : {false, true}) {
            ScanPointSet points;
            ASSERT_EQ(ReadSTEP({.path = path, .inchesWanted = inches}, FileContext{points, ui}), 0)
                << (ui.errors.empty() ? "" : ui.errors.back());
            std::vector<Xyz> ours = test::PointsOf(points);
            for (Xyz& p : ours) {
                for (double& v : p) {
                    v *= inches ? 25.4 : 1;
                    v = std::abs(v) < 1e-9 ? 0 : v;  // -0 and rounding about zero sort alike
                }
            }
            std::vector<Xyz> rounded = peer;
            for (Xyz& p : rounded) {
                for (double& v : p) {
                    v = std::abs(v) < 1e-9 ? 0 : v;
                }
            }
            test::ExpectNearPoints(sorted(ours), sorted(rounded), 1e-12, 1e-9);
        }
    }
}

}  // namespace
}  // namespace tervane
