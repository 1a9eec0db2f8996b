// STEP files: the points of placed point sets in the file's length unit, whatever the layout of
// the text; the writer's header and names; damaged files refused with their line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BadInput.h"
#include "Peers.h"
#include "PointSet.h"
#include "RecordingFileUi.h"
#include "RowName.h"
#include "ScratchDir.h"
#include "Step.h"
#include "StepAssemblies.h"

namespace tervane {
namespace {

using test::Xyz;

std::string File(const std::string& data) {
    return "ISO-10303-21;\nHEADER;\nFILE_NAME('a;b','',(''),(''),'','','');\nENDSEC;\nDATA;\n" +
           data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Three lines of the file, which the expected line numbers rely on. The angle unit is listed
// before the length unit, so the reader has to pick the length by its kind and not by its
// position. It must stay above the tables that use it, as globals of one source file are
// initialized in order of definition.
const std::string kMillimetreContext =
    "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#22,#21))"
    "REPRESENTATION_CONTEXT('',''));\n#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#22=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n";

// Point sets of drawings: a draughting model, a presentation representation and a shape
// representation in a two-dimensional context.
const std::string kDrawingData =
    "#40=DRAUGHTING_MODEL('',(#400),#20);\n#400=GEOMETRIC_SET('',(#401));\n"
    "#401=CARTESIAN_POINT('',(7.,7.));\n"
    "#41=MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(#410),#20);\n"
    "#410=GEOMETRIC_CURVE_SET('',(#411));\n#411=CARTESIAN_POINT('',(8.,8.,8.));\n"
    "#42=SHAPE_REPRESENTATION('',(#420),#43);\n#420=GEOMETRIC_SET('',(#421));\n"
    "#421=CARTESIAN_POINT('',(9.,9.));\n"
    "#43=(GEOMETRIC_REPRESENTATION_CONTEXT(2)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
    "REPRESENTATION_CONTEXT('',''));\n";

struct ReadRow {
    std::string name;
    std::string data;  // the DATA section
    // Expected in millimetres, in the order the representation's sets list them, not the order of
    // definition.
    std::vector<Xyz> points;
};

// GoogleTest finds this by the argument's type and prints the name in a failure, in place of the
// row's contents.
void PrintTo(const ReadRow& row, std::ostream* os) {
    *os << row.name;
}

// The first row lists #102, #103 and #101: the line #103 is passed over and #102 comes first
// although #101 is defined before it, and the placement's origin #12 is no scan point. Units are
// checked by value: 0.001 m gives 1, and -0.5 inch gives -12.7. A point with two coordinates gets
// a z of 0, and a set that no representation lists adds nothing. The last row uses 2^64 - 1, the
// largest number that 64 bits hold.
const ReadRow kReadRows[] = {
    {"SetMembersInOrderNotOtherPoints",
     "#10=SHAPE_REPRESENTATION('',(#11,#100),#20);\n#11=AXIS2_PLACEMENT_3D('',#12,$,$);\n"
     "#12=CARTESIAN_POINT('',(9.,9.,9.));\n" +
         kMillimetreContext +
         "#100=GEOMETRIC_CURVE_SET('',(#102,#103,#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
         "#102=CARTESIAN_POINT('p',(4.5,-5.,6.E-01));\n#103=LINE('',#12,#12);\n",
     {{4.5, -5, 0.6}, {1, 2, 3}}},
    {"EntitiesOverLinesCommentsAndStringsWithQuotesAndSemicolons",
     "/* a comment; with a semicolon */#10 = SHAPE_REPRESENTATION ( 'it''s; here' ,\n"
     "  ( #100 ) ,\n  #20 ) ;\n" +
         kMillimetreContext +
         "#100=GEOMETRIC_SET('',(#101));\n#101=CARTESIAN_POINT('x''y;z',(1.5,\n"
         "/* inside */ 2.5,\n3.5));\n",
     {{1.5, 2.5, 3.5}}},
    {"MetresAndAComplexRepresentation",
     "#10=(REPRESENTATION('',(#100),#20)SHAPE_REPRESENTATION());\n"
     "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
     "REPRESENTATION_CONTEXT('',''));\n#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.));\n"
     "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(0.001,-2.,0.5));\n",
     {{1, -2000, 500}}},
    {"InchesConvertedInEitherMeasureForm",
     "#10=GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION('',(#100),#20);\n"
     "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
     "REPRESENTATION_CONTEXT('',''));\n"
     "#21=(CONVERSION_BASED_UNIT('INCH',#27)LENGTH_UNIT()NAMED_UNIT(#26));\n"
     "#26=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n#27=LENGTH_MEASURE_WITH_UNIT(25.4,#28);\n"
     "#28=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
     "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,-0.5));\n",
     {{25.4, 50.8, -12.7}}},
    {"AnUnplacedSetAndATwoDimensionalPointCountAsTheyShould",
     "#10=SHAPE_REPRESENTATION('',(#100),#20);\n" + kMillimetreContext +
         "#100=GEOMETRIC_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.));\n"
         "#200=GEOMETRIC_SET('',(#201));\n#201=CARTESIAN_POINT('',(7.,7.,7.));\n",
     {{1, 2, 0}}},
    // A drawing's point sets are no scan points: a draughting model's, a presentation's, and
    // one in a two-dimensional context, beside the model's own.
    {"TheModelsSetsNotADrawingsSets",
     kMillimetreContext + kDrawingData +
         "#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
         "#100=GEOMETRIC_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n",
     {{1, 2, 3}}},
    {"AComplexPointAndTheLargestInstanceNumber",
     kMillimetreContext + "#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
                          "#100=GEOMETRIC_SET('',(#101,#18446744073709551615));\n"
                          "#101=(CARTESIAN_POINT((1.,2.,3.))GEOMETRIC_REPRESENTATION_ITEM()"
                          "POINT()REPRESENTATION_ITEM('p'));\n"
                          "#18446744073709551615=CARTESIAN_POINT('',(4.,5.,6.));\n",
     {{1, 2, 3}, {4, 5, 6}}},
};

class Reads : public testing::TestWithParam<ReadRow> {};

// No unit is asked for here, so points from files in metres or inches must come back in
// millimetres.
TEST_P(Reads, ThePlacedPointsInTheFilesUnit) {
    const ReadRow& row = GetParam();
    test::ScratchDir scratch;
    const std::string path = scratch.WriteFile("in.stp", File(row.data));
    ScanPointSet points;
    test::RecordingFileUi ui;
    // The streamed text is evaluated only when the assertion fails, so a successful read with no
    // errors does not touch the empty list.
    ASSERT_EQ(ReadSTEP({.path = path}, FileContext{points, ui}), 0) << ui.errors.front();
    test::ExpectNearPoints(test::PointsOf(points), row.points, 1e-15, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, Reads, testing::ValuesIn(kReadRows), test::RowName());

// Reports after "ReadSTEP: ".
using BadRow = test::BadFile;

const std::string kPlaced = "#10=SHAPE_REPRESENTATION('',(#100),#20);\n" + kMillimetreContext;

const BadRow kBadRows[] = {
    {"NotStep", "ply\nformat ascii 1.0\n;",
     "1008 - Not a STEP file: it does not begin with \"ISO-10303-21;\" (line 1) in FILE"},
    {"BinaryBytes", std::string("ISO-10303-21;\n\x01\x02\0\x03;", 20),
     "1008 - Binary data, not text: \"\\x01\\x02\\x00\\x03;\\x00\" (line 2) in FILE"},
    {"NoEnd", "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\n",
     "1009 - The STEP file ends without \"END-ISO-10303-21;\" (line 5) in FILE"},
    {"MissingInstance",
     File(kPlaced + "#100=GEOMETRIC_CURVE_SET('',(#101,#999));\n"
                    "#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "0 - A reference to #999, which the file does not define (line 10) in FILE"},
    {"CycleOfUnits",
     File("#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
          "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
          "REPRESENTATION_CONTEXT('',''));\n"
          "#21=(CONVERSION_BASED_UNIT('INCH',#27)LENGTH_UNIT()NAMED_UNIT(*));\n"
          "#27=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#21);\n"
          "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "0 - A cycle of references through #21 (line 8) in FILE"},
    {"DefinedTwice",
     File(kPlaced + "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
                    "#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "0 - #101 is defined twice (line 12) in FILE"},
    {"NoLengthUnit",
     File("#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
          "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)REPRESENTATION_CONTEXT('',''));\n"
          "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "1009 - The representation context #20 names no length unit (line 7) in FILE"},
    {"NoPointSet",
     File("#10=SHAPE_REPRESENTATION('',(#101),#20);\n" + kMillimetreContext +
          "#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "1012 - No point set in the STEP model of FILE: no GEOMETRIC_CURVE_SET or GEOMETRIC_SET of "
     "CARTESIAN_POINTs placed in a representation"},
    // Over lines of a kilobyte each: a line of a megabyte is refused as such before.
    {"AnEntityOf17Megabytes",
     File("#1=GEOMETRIC_CURVE_SET('',(" +
          [] {
              std::string lines;
              for (int i = 0; i < 17 << 10; ++i) {
                  lines += std::string(1023, ' ') + "\n";
              }
              return lines;
          }() +
          "));\n"),
     "1006 - A statement longer than 16777216 bytes (line 6) in FILE"},
    {"OnlyADrawingsSets", File(kMillimetreContext + kDrawingData),
     "1012 - No point set in the STEP model of FILE: its 3 point sets are a drawing's (a "
     "two-dimensional sheet, a draughting model or a presentation), not the model's"},
    {"AChainOfAHundredThousandConvertedUnits",
     File("#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
          "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1000000))"
          "REPRESENTATION_CONTEXT('',''));\n"
          "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n" +
          [] {
              std::string units;
              for (int i = 0; i < 100'000; ++i) {
                  const std::string n = std::to_string(1'000'000 + 2 * i);
                  const std::string m = std::to_string(1'000'000 + 2 * i + 1);
                  const std::string next = std::to_string(1'000'000 + 2 * i + 2);
                  units += "#" + n + "=(CONVERSION_BASED_UNIT('U',#" + m +
                           ")LENGTH_UNIT()NAMED_UNIT(*));\n#" + m +
                           "=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(2.),#" + next + ");\n";
              }
              return units;
          }()),
     "0 - A length unit converted from more than 16 others in turn (line 42) in FILE"},
    {"AUnitFactorOfZero",
     File(kPlaced.substr(0, kPlaced.find("#21=")) +
          "#21=(CONVERSION_BASED_UNIT('INCH',#27)LENGTH_UNIT()NAMED_UNIT(*));\n"
          "#27=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.),#28);\n"
          "#28=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
          "#22=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
          "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "1003 - A converted unit whose factor is not a positive number: \"0.\" (line 9) in FILE"},
    {"ANegativeUnitFactor",
     File(kPlaced.substr(0, kPlaced.find("#21=")) +
          "#21=(CONVERSION_BASED_UNIT('INCH',#27)LENGTH_UNIT()NAMED_UNIT(*));\n"
          "#27=LENGTH_MEASURE_WITH_UNIT(-25.4,#28);\n"
          "#28=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
          "#22=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
          "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "1003 - A converted unit whose factor is not a positive number: \"-25.4\" (line 9) in FILE"},
    {"AnInstanceNumberBeyondSixtyFourBits",
     File(kPlaced + "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
                    "#18446744073709551616=CARTESIAN_POINT('',(1.,2.,3.));\n"),
     "0 - An instance number out of range: #18446744073709551616 (line 12) in FILE"},
    {"AnEntityNameInLowerCase",
     File(kPlaced + "#100=GEOMETRIC_CURVE_SET('',(#101));\n#101=cartesian_point('',(1.,2.,3.));\n"),
     "0 - An entity name that is not upper case: \"cartesian_point\" (line 11) in FILE"},
    // 10,000 points listed 5,001 times would place 50 million: refused before one is placed.
    {"ASetListedAgainAndAgain", File([] {
         std::string data = "#10=SHAPE_REPRESENTATION('',(#100";
         for (int i = 0; i < 5'000; ++i) {
             data += ",#100";
         }
         data += "),#20);\n" + kMillimetreContext.substr(kMillimetreContext.find("#20")) +
                 "#100=GEOMETRIC_SET('',(#1000";
         // Starts at 1 because #1000 is already written above; the members run from #1000 to
         // #10999, and the next loop defines exactly those.
         for (int i = 1; i < 10'000; ++i) {
             data += ",#" + std::to_string(1000 + i);
         }
         data += "));\n";
         for (int i = 0; i < 10'000; ++i) {
             data += "#" + std::to_string(1000 + i) + "=CARTESIAN_POINT('',(1.,2.,3.));\n";
         }
         return data;
     }()),
     "1007 - The representations place more than 50000000 points: a point set listed again and "
     "again (line 6) in FILE"},
    // One point among 100,000 curves, the set listed 2,001 times: 200 million members walked.
    {"ASetOfCurvesListedAgainAndAgain", File([] {
         // The set has 100001 members and is listed 2001 times, which makes 200102001 steps but
         // only 2001 points. The limit on placed points is therefore not reached, and this row
         // tests the limit on members alone.
         std::string data = "#10=SHAPE_REPRESENTATION('',(#100";
         for (int i = 0; i < 2'000; ++i) {
             data += ",#100";
         }
         data += "),#20);\n" + kMillimetreContext.substr(kMillimetreContext.find("#20")) +
                 "#100=GEOMETRIC_CURVE_SET('',(#101";
         // Every entry names the same curve, so the walk is long while the file defines just one
         // line.
         for (int i = 0; i < 100'000; ++i) {
             data += ",#102";
         }
         return data + "));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n#102=LINE('',#101,#101);\n";
     }()),
     "0 - The representations list the members of point sets more than 200000000 times (line 6) "
     "in FILE"},
};

class Refuses : public testing::TestWithParam<BadRow> {};

TEST_P(Refuses, WithTheFileAndTheLine) {
    test::ExpectRefused(ReadSTEP, "ReadSTEP: ", "bad.stp", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Refuses, testing::ValuesIn(kBadRows), test::RowName());

// Assemblies that multiply without end, or hold themselves, are refused before anything is
// placed, with the line of the part's representation.
TEST(StepReader, AssembliesThatMultiplyOrHoldThemselvesAreRefused) {
    test::ScratchDir scratch;
    // Gives back the first message for the caller to search. With no message it returns an empty
    // string, so the search finds nothing and the caller's check fails without reading from an
    // empty list.
    const auto refused = [&](const std::string& file) {
        ScanPointSet points;
        test::RecordingFileUi ui;
        EXPECT_EQ(ReadSTEP({.path = scratch.WriteFile("a.stp", file)}, FileContext{points, ui}),
                  -1);
        // Shows that the refusal comes before the first point is placed, not after a part of them.
        EXPECT_EQ(points.PointCount, 0);
        return ui.errors.empty() ? std::string() : ui.errors.front();
    };
    // Each of 21 assemblies uses the one before twice: a part placed 2^21 times.
    test::StepAssembly doubling;
    int last = doubling.Part({{1, 2, 3}});
    // The placements double at each level: 2 after the first assembly, 524288 after the nineteenth
    // and 1048576 after the twentieth, so 21 levels go past the million. They also stay under the
    // nesting limit of 32, which would otherwise give the other message.
    for (int level = 0; level < 21; ++level) {
        const int next = doubling.Assembly();
        doubling.Use(next, last, {1, 0, 0}, {0, 0, 1}, {1, 0, 0});
        doubling.Use(next, last, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
        last = next;
    }
    EXPECT_NE(refused(doubling.File()).find("The assemblies place a part more than 1000000 times"),
              std::string::npos);
    // Two assemblies that use each other.
    test::StepAssembly cycle;
    const int part = cycle.Part({{1, 2, 3}});
    const int a = cycle.Assembly();
    const int b = cycle.Assembly();
    // Gives the cycle a part with points to place. Going up from it leads from `a` to `b` and back
    // to `a` without reaching a top, so the limit on depth has to end it.
    cycle.Use(a, part, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    cycle.Use(a, b, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    cycle.Use(b, a, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NE(refused(cycle.File()).find("Assemblies nested more than 32 deep"), std::string::npos);
}

// A read after points already held keeps them, adds the points placed, and on an error keeps
// those placed before it: whether the model places the points as read or in another order.
TEST(StepReader, KeepsWhatTheSetHeldAndThePointsPlacedBeforeAnError) {
    // Metres make each placed coordinate a thousand times the written one, which tells converted
    // points from raw ones and lets a readable number overflow on conversion.
    const std::string metres =
        "#10=SHAPE_REPRESENTATION('',(#100),#20);\n"
        "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#21))"
        "REPRESENTATION_CONTEXT('',''));\n#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.));\n";
    // A double holds 1e308, so the point reads without error; times 1000 it is beyond the largest
    // double, about 1.8e308, and fails only when it is converted.
    const std::string huge = "#103=CARTESIAN_POINT('',(1.E308,0.,0.));\n";
    // Points the model does not place among those it does, the last too large in millimetres.
    const std::string leftOut =
        "#11=CARTESIAN_POINT('',(9.,9.,9.));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
        "#102=CARTESIAN_POINT('',(7.,7.,7.));\n#103=CARTESIAN_POINT('',(4.,5.,6.));\n"
        "#104=CARTESIAN_POINT('',(8.,8.,8.));\n#105=CARTESIAN_POINT('',(1.E308,0.,0.));\n";
    // The rows pair sets listed in file order with sets that reorder, repeat or skip points, as
    // both ways must leave the same result. In the order #102, #103, #101, the overflow at #103
    // leaves #102 placed and #101 not. The row damaged while read adds nothing, because the second
    // #101 is met before any point is placed.
    const struct {
        const char* name;
        std::string data;
        bool fails;
        // The points expected after those already held, also when the read fails.
        std::vector<Xyz> added;
    } rows[] = {
        {"as read",
         metres + "#100=GEOMETRIC_SET('',(#101,#102));\n"
                  "#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
                  "#102=CARTESIAN_POINT('',(4.,5.,6.));\n",
         false,
         {{1000, 2000, 3000}, {4000, 5000, 6000}}},
        {"in another order, once twice",
         metres + "#100=GEOMETRIC_SET('',(#102,#101,#102));\n"
                  "#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
                  "#102=CARTESIAN_POINT('',(4.,5.,6.));\n",
         false,
         {{4000, 5000, 6000}, {1000, 2000, 3000}, {4000, 5000, 6000}}},
        {"as read, out of range in millimetres",
         metres +
             "#100=GEOMETRIC_SET('',(#101,#102,#103));\n"
             "#101=CARTESIAN_POINT('',(1.,2.,3.));\n#102=CARTESIAN_POINT('',(4.,5.,6.));\n" +
             huge,
         true,
         {{1000, 2000, 3000}, {4000, 5000, 6000}}},
        {"in another order, out of range in millimetres",
         metres +
             "#100=GEOMETRIC_SET('',(#102,#103,#101));\n"
             "#101=CARTESIAN_POINT('',(1.,2.,3.));\n#102=CARTESIAN_POINT('',(4.,5.,6.));\n" +
             huge,
         true,
         {{4000, 5000, 6000}}},
        {"as read, some left out",
         metres + "#100=GEOMETRIC_SET('',(#101,#103));\n" + leftOut,
         false,
         {{1000, 2000, 3000}, {4000, 5000, 6000}}},
        {"as read, some left out, then out of range in millimetres",
         metres + "#100=GEOMETRIC_SET('',(#101,#103,#105));\n" + leftOut,
         true,
         {{1000, 2000, 3000}, {4000, 5000, 6000}}},
        {"damaged while read",
         metres + "#100=GEOMETRIC_SET('',(#101));\n#101=CARTESIAN_POINT('',(1.,2.,3.));\n"
                  "#101=CARTESIAN_POINT('',(1.,2.,3.));\n",
         true,
         {}},
    };
    test::ScratchDir scratch;
    for (const auto& row : rows) {
        const std::string path = scratch.WriteFile("in.stp", File(row.data));
        ScanPointSet points;
        for (int i = 0; i < 2; ++i) {
            // Sets the first coordinate to -1 and then -2, values no row adds, so a held point
            // that was lost or overwritten shows up.
            points.ScanPoints(0, points.AddPoint()) = -1 - i;
        }
        // Taken before the read, so that the expected list starts with the held points exactly as
        // they are.
        std::vector<Xyz> expected = test::PointsOf(points);
        expected.insert(expected.end(), row.added.begin(), row.added.end());
        test::RecordingFileUi ui;
        EXPECT_EQ(ReadSTEP({.path = path, .append = true}, FileContext{points, ui}),
                  row.fails ? -1 : 0)
            << row.name;
        // Compared exactly: whole metres times 1000 are whole numbers that a double holds without
        // rounding.
        EXPECT_EQ(test::PointsOf(points), expected) << row.name;
    }
}

// The header names the file (its quotes doubled, other letters encoded) and the time that
// SOURCE_DATE_EPOCH pins; the units are the request's.
TEST(StepWriter, HeaderNamesTheFileAndThePinnedTime) {
    test::ScratchDir scratch;
    ScanPointSet points;
    // The small third coordinate makes the writer use an exponent, which the text is searched for
    // below.
    test::SetPoints(points, {{1, -2, 1e-7}});
    test::RecordingFileUi ui;
    // The two escaped bytes are the UTF-8 form of U+00FC, which the header must hold as
    // \X2\00FC\X0\. The apostrophe would end a STEP string unless doubled.
    const std::string path = scratch.PathOf("Kurt's Teil \xC3\xBC.stp");
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    ASSERT_EQ(WriteSTEP({.path = path, .inches = true}, FileContext{points, ui}), 0);
    ::unsetenv("SOURCE_DATE_EPOCH");
    const std::string text = test::ReadFile(path);
    // The pinned number of seconds must come out as UTC, without a zone, whatever the machine's
    // own time zone.
    EXPECT_NE(text.find("FILE_NAME('Kurt''s Teil \\X2\\00FC\\X0\\.stp','2023-11-14T22:13:20',"),
              std::string::npos)
        << text;
    // The product takes the file's name without the .stp extension, encoded in the same way.
    EXPECT_NE(text.find("#7=PRODUCT('Kurt''s Teil \\X2\\00FC\\X0\\'"), std::string::npos);
    EXPECT_NE(text.find("CONVERSION_BASED_UNIT('INCH',#27)"), std::string::npos);
    // Coordinates are written as they are, without scaling: asking for inches changes the declared
    // unit, not the numbers.
    EXPECT_NE(text.find("=CARTESIAN_POINT('',(1.,-2.,1.E-07));\n"), std::string::npos);
    ScanPointSet back;
    // Inches are asked for on the way back too, so the values must return exactly; the default
    // would give millimetres, 25.4 times as large.
    ASSERT_EQ(ReadSTEP({.path = path, .inchesWanted = true}, FileContext{back, ui}), 0);
    EXPECT_EQ(test::PointsOf(back), test::PointsOf(points));
}

// Sets hold at most 4096 points: no entity grows with the file.
TEST(StepWriter, PointsGoInSetsOfAtMost4096) {
    test::ScratchDir scratch;
    ScanPointSet points;
    // 8194 points fill two sets of 4096 and leave 2 for a third, so both a full set and a short
    // last one are covered.
    for (int i = 0; i < 4097 * 2; ++i) {
        // A different first coordinate for each point lets the comparison at the end catch a point
        // that is lost, repeated or out of order across the sets.
        points.ScanPoints(0, points.AddPoint()) = i;
    }
    test::RecordingFileUi ui;
    const std::string path = scratch.PathOf("many.stp");
    ASSERT_EQ(WriteSTEP({.path = path}, FileContext{points, ui}), 0);
    const std::string text = test::ReadFile(path);
    // Each set takes one number and its points the next 4096: #100 is followed by #101 to #4196,
    // so the second set is #4197 and the third #8294. The representation must list all three, or
    // the points of the missing one would not be placed.
    EXPECT_NE(text.find("(#11,#100,#4197,#8294),#20);"), std::string::npos);
    ScanPointSet back;
    ASSERT_EQ(ReadSTEP({.path = path}, FileContext{back, ui}), 0);
    EXPECT_EQ(test::PointsOf(back), test::PointsOf(points));
}

}  // namespace
}  // namespace tervane
