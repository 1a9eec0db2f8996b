// The STEP writer and the format's row; the reader is StepReader.cpp.
#include "Step.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "FileRun.h"
#include "FileTime.h"
#include "NumberText.h"

namespace tervane {
namespace {

// A text as a STEP string: quotes and backslashes doubled, what is not printable ASCII in the
// \X2\ (UTF-16) or \X4\ form, a byte that is no UTF-8 in the \X\ form.
std::string StepString(std::string_view text) {
    std::string out = "'";
    char hex[24];
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += c == '\'' ? "''" : c == '\\' ? "\\\\" : std::string(1, static_cast<char>(c));
            ++i;
            continue;
        }
        // One UTF-8 sequence, or one byte that is none.
        int length = c >= 0xF0 && c < 0xF5   ? 4
                     : c >= 0xE0 && c < 0xF0 ? 3
                     : c >= 0xC2 && c < 0xE0 ? 2
                                             : 0;
        // Starts with the payload bits of the lead byte; each byte after it adds six more. For
        // "é", C3 A9, that is 3, then 3 << 6 | 0x29 = 0xE9, written \X2\00E9\X0\.
        char32_t code = length == 4   ? c & 0x07
                        : length == 3 ? c & 0x0F
                        : length == 2 ? c & 0x1F
                                      : c;
        for (int k = 1; k < length; ++k) {
            // A sequence cut off by the end of the text reads as 0 here, which fails the
            // continuation test below, so its lead byte is written alone.
            const auto next = i + static_cast<size_t>(k) < text.size()
                                  ? static_cast<unsigned char>(text[i + static_cast<size_t>(k)])
                                  : 0;
            if ((next & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (c >= 0x80 && length == 0) {
            std::snprintf(hex, sizeof hex, "\\X\\%02X", c);
            out += hex;
            ++i;
            continue;
        }
        if (code > 0xFFFF) {
            std::snprintf(hex, sizeof hex, "\\X4\\%08X\\X0\\", static_cast<unsigned>(code));
        } else {
            std::snprintf(hex, sizeof hex, "\\X2\\%04X\\X0\\", static_cast<unsigned>(code));
        }
        out += hex;
        // A control character has length 0 but still takes up one byte; without the max the loop
        // would never end.
        i += static_cast<size_t>(std::max(length, 1));
    }
    return out + "'";
}

// A REAL as STEP writes it: 15 significant digits and always a decimal point ("-2.", "1.E-07").
char* WriteReal(char* out, double value) {
    char* start = out;
    char* end = WriteGeneral(out, value);
    const std::string_view text(start, static_cast<size_t>(end - start));
    if (text.find('.') != std::string_view::npos) {
        return end;
    }
    // The point goes before the exponent, or at the end when there is none: "1E-07" has e = 1 and
    // becomes "1.E-07", "-2" has e = 2 and becomes "-2.". This needs one byte of room beyond what
    // WriteGeneral wrote.
    const size_t e = std::min(text.find('E'), text.size());
    std::memmove(start + e + 1, start + e, text.size() - e);
    start[e] = '.';
    return end + 1;
}

// The header's time stamp, ISO 8601.
std::string TimeStamp() {
    const std::tm time = FileTime();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &time);
    return text;
}

constexpr int32_t kSetSize = 4096;
// Numbers below this belong to the fixed entities of StepHead, the highest being #30. A new one
// there must stay under 100 or it collides with the first set.
constexpr uint64_t kFirstSet = 100;
// Already a quoted STEP string, since StepHead inserts it without StepString.
constexpr char kProgram[] = "'Tervane scan-data commands'";

// The header and the model around the points: the product, its wireframe representation
// listing the sets of the `n` points, and the units of its context.
std::string StepHead(const WriteRequest& request, int32_t n) {
    const std::string_view path(request.path);
    // With no slash, npos + 1 wraps to 0 and the whole path is the name; with no dot, the stem is
    // likewise the whole name.
    const std::string_view fileName = path.substr(path.find_last_of('/') + 1);
    const std::string_view stem = fileName.substr(0, fileName.find_last_of('.'));
    std::string head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('Scan points'),'2;1');\n";
    head += "FILE_NAME(" + StepString(fileName) + ",'" + TimeStamp() + "',(''),(''),\n  " +
            kProgram + "," + kProgram + ",'');\n";
    head += "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n";
    head +=
        "#1=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',"
        "2000,#2);\n"
        "#2=APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
        "#3=SHAPE_DEFINITION_REPRESENTATION(#4,#10);\n"
        "#4=PRODUCT_DEFINITION_SHAPE('','',#5);\n"
        "#5=PRODUCT_DEFINITION('design','',#6,#9);\n"
        "#6=PRODUCT_DEFINITION_FORMATION('','',#7);\n";
    head += "#7=PRODUCT(" + StepString(stem) + "," + StepString(stem) + ",'',(#8));\n";
    // The placement #11 opens the item list, so every set after it can be written with a leading
    // comma.
    head +=
        "#8=PRODUCT_CONTEXT('',#2,'mechanical');\n"
        "#9=PRODUCT_DEFINITION_CONTEXT('part definition',#2,'design');\n"
        "#10=GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION('',(#11";
    // The sets follow one another, each before its points.
    for (int32_t first = 1; first <= n; first += kSetSize) {
        // Must give the same number as `set` in PointEntities, or the representation would list
        // something else. For first = 4097 both give 100 + 4096 + 1 = 4197.
        head += ",#" + std::to_string(kFirstSet + static_cast<uint64_t>(first - 1) +
                                      static_cast<uint64_t>((first - 1) / kSetSize));
    }
    head +=
        "),#20);\n"
        "#11=AXIS2_PLACEMENT_3D('',#12,#13,#14);\n"
        "#12=CARTESIAN_POINT('',(0.,0.,0.));\n"
        "#13=DIRECTION('',(0.,0.,1.));\n"
        "#14=DIRECTION('',(1.,0.,0.));\n"
        "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#25))"
        "GLOBAL_UNIT_ASSIGNED_CONTEXT((#21,#22,#23))REPRESENTATION_CONTEXT('Context #1',"
        "'3D Context with UNIT and UNCERTAINTY'));\n";
    // Either branch defines #21 as the length unit, which the context #20 and the uncertainty #25
    // refer to. The inch is defined through the millimetre, #28.
    if (request.inches) {
        head +=
            "#21=(CONVERSION_BASED_UNIT('INCH',#27)LENGTH_UNIT()NAMED_UNIT(#26));\n"
            "#26=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n"
            "#27=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#28);\n"
            "#28=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n";
    } else {
        head += "#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n";
    }
    head +=
        "#22=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
        "#23=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n";
    // The uncertainty is measured in #21, hence the smaller figure for inches: 1.E-08 in is
    // 2.54E-07 mm.
    head += request.inches ? "#25=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-08),#21,"
                           : "#25=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#21,";
    head +=
        "'distance_accuracy_value','confusion accuracy');\n"
        "#30=PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#7));\n";
    return head;
}

// Copies without a terminator or a bounds check; the room comes from the row size given to
// WriteRows.
char* Put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Point `i` of `n` as its CARTESIAN_POINT, after its set's GEOMETRIC_CURVE_SET where it is the
// set's first.
char* PointEntities(char* p, const ScanPointSet& points, int32_t i, int32_t n) {
    const auto index = static_cast<uint64_t>(i - 1);
    // A full set uses 4097 numbers, its own and its points', so everything follows from `i` and
    // `n` alone and rows can be formatted independently. Point 4096 is #4196, the next set #4197
    // and point 4097 #4198.
    const uint64_t set = kFirstSet + index / kSetSize * (kSetSize + 1);
    if (index % kSetSize == 0) {
        p = Put(p, "#");
        p = std::to_chars(p, p + 24, set).ptr;
        p = Put(p, "=GEOMETRIC_CURVE_SET('',(");
        // The last set may be short: with n = 5000, the set starting at point 4097 lists 904
        // members.
        const int32_t count = std::min(kSetSize, n - i + 1);
        for (int32_t k = 0; k < count; ++k) {
            p = Put(p, k == 0 ? "#" : ",#");
            p = std::to_chars(p, p + 24, set + 1 + static_cast<uint64_t>(k)).ptr;
        }
        p = Put(p, "));\n");
    }
    const double* row = points.ScanPoints.Row(i);
    p = Put(p, "#");
    p = std::to_chars(p, p + 24, set + 1 + index % kSetSize).ptr;
    p = Put(p, "=CARTESIAN_POINT('',(");
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            *p++ = ',';
        }
        p = WriteReal(p, row[k]);
    }
    return Put(p, "));\n");
}

}  // namespace

// The head lists the sets before any is written, so it and the rows must use the same `n` and the
// same numbering.
int16_t WriteSTEP(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kStepFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        const int32_t n = points.PointCount;
        out.Write(StepHead(request, n));
        // Each set before its points, formatted in pieces on the work threads.
        constexpr size_t kLongestSet = 64 + size_t{kSetSize} * 24;
        // The room for the longest row, a set's first point, which carries the whole member list.
        // A member needs at most 12 bytes, ",#" and ten digits, of the 24 allowed.
        WriteRows(out, progress, n, kLongestSet + 3 * kMaxNumberText + 64,
                  [&](char* p, int32_t i) { return PointEntities(p, points, i, n); });
        out.Write("ENDSEC;\nEND-ISO-10303-21;\n");
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"stp", "step"};
}  // namespace

// `written` has to agree with the digits WriteReal produces.
const FileFormat kStepFormat{
    .label = "STEP",
    .extensions = kExtensions,
    .readerName = "ReadSTEP",
    .writerName = "WriteSTEP",
    .reader = ReadSTEP,
    .writer = WriteSTEP,
    .statesUnits = true,
    .scanSource = true,
    .helpText = ids::kFormatStepHelp,
    .written = kFifteenDigits,
};

}  // namespace tervane
