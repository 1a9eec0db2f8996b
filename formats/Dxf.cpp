#include "Dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {

int16_t ReadDXF(const std::string& path, bool inchesWanted, bool fileInches, const Caption& caption,
                FileContext ctx) {
    return RunReader(ctx, "ReadDXF", path, caption, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        if (points.ReplacePoints) {
            points.PointCount = 0;
        }
        const double factor = UnitsFactor(inchesWanted, fileInches);
        enum class Section { None, Entities, Other };
        Section section = Section::None;
        bool sectionNameNext = false;
        // The POINT entity being read: from its (0, "POINT") pair to the next pair of code 0.
        struct Entity {
            bool open = false;
            int64_t line = 0;
            double xyz[3] = {0, 0, 0};  // a missing Z is 0, as DXF defaults it
            bool seen[3] = {false, false, false};
            bool paperSpace = false;
        } point;
        auto closePoint = [&] {
            if (!point.open) {
                return;
            }
            point.open = false;
            if (point.paperSpace) {
                return;
            }
            if (!point.seen[0] || !point.seen[1]) {
                throw LineError(kErrIncompleteEntity, "POINT without its X or Y", point.line, path);
            }
            const int32_t p = points.AddPoint();
            std::copy_n(point.xyz, 3, points.ScanPoints.Row(p));
        };

        std::string_view text;
        while (in.NextLine(text)) {
            const int64_t codeLine = in.Line() - 1;
            const std::string_view codeText = TrimBlanks(text);
            if (codeLine == 1 && text.starts_with("AutoCAD Binary DXF")) {
                throw LineError(kErrUnreadableKind, "Binary DXF files are not read", 1, path);
            }
            int code = 0;
            const auto res =
                std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
            if (codeText.empty() || res.ec != std::errc() ||
                res.ptr != codeText.data() + codeText.size()) {
                if (codeText.empty() && in.AtEnd()) {
                    break;  // blank lines after the last pair
                }
                throw LineError(kErrNotANumber, "Not a group code: \"" + Excerpt(text) + "\"",
                                codeLine, path);
            }
            if (!in.NextLine(text)) {
                throw LineError(kErrEndInsidePoint,
                                "Unexpected end of file: no value after the group code", codeLine,
                                path);
            }
            const int64_t valueLine = codeLine + 1;
            if (code == 0) {
                closePoint();
                const std::string_view name = TrimBlanks(text);
                sectionNameNext = EqualsNoCase(name, "SECTION");
                if (EqualsNoCase(name, "ENDSEC")) {
                    section = Section::None;
                } else if (EqualsNoCase(name, "EOF")) {
                    break;
                } else if (section == Section::Entities && EqualsNoCase(name, "POINT")) {
                    point = Entity{};
                    point.open = true;
                    point.line = codeLine;
                }
                progress.Read(in);
                continue;
            }
            if (sectionNameNext) {
                sectionNameNext = false;
                if (code == 2) {
                    section = EqualsNoCase(TrimBlanks(text), "ENTITIES") ? Section::Entities
                                                                         : Section::Other;
                    continue;
                }
            }
            if (!point.open) {
                continue;
            }
            if (code == 10 || code == 20 || code == 30) {
                const int k = code / 10 - 1;
                const double value = FieldNumber(text, valueLine, path);
                point.xyz[k] = value * factor;
                if (!std::isfinite(point.xyz[k])) {
                    throw FieldError(kErrNumberOutOfRange, text, valueLine, path);
                }
                point.seen[k] = true;
            } else if (code == 67) {
                point.paperSpace = FieldNumber(text, valueLine, path) != 0;
            }
        }
        if (point.open) {
            // No pair of code 0 closed the last entity: the file was cut short.
            throw EndInsidePointError(points.PointCount + 1, in.LastLine(), path);
        }
    });
}

int16_t WriteDXF(const std::string& path, const Caption& caption, FileContext ctx) {
    return RunWriter(ctx, "WriteDXF", path, caption, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, path);
        static constexpr std::string_view kPointStart =
            "  0\r\nPOINT\r\n  8\r\nLEVEL_1\r\n  6\r\nCONTINUOUS\r\n 62\r\n3\r\n";
        static constexpr std::string_view kCodes[] = {" 10\r\n", " 20\r\n", " 30\r\n"};
        out.Write("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
        const int32_t n = points.PointCount;
        for (int32_t i = 1; i <= n; ++i) {
            char* p = out.Reserve(kPointStart.size() + 3 * (5 + kMaxNumberText + 2));
            std::memcpy(p, kPointStart.data(), kPointStart.size());
            p += kPointStart.size();
            const double* row = points.ScanPoints.Row(i);
            for (int k = 0; k < 3; ++k) {
                std::memcpy(p, kCodes[k].data(), kCodes[k].size());
                p = WriteFixed(p + kCodes[k].size(), row[k], 10);
                *p++ = '\r';
                *p++ = '\n';
            }
            out.Advance(p);
            progress.Wrote(i, n);
        }
        out.Write("  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    });
}

namespace {

constexpr std::string_view kExtensions[] = {"dxf"};

int16_t Read(const ReadRequest& r, FileContext ctx) {
    return ReadDXF(r.path, r.inchesWanted, r.fileInches, r.caption, ctx);
}

int16_t Write(const WriteRequest& r, FileContext ctx) {
    return WriteDXF(r.path, r.caption, ctx);
}

}  // namespace

const FileFormat kDxfFormat{kExtensions, "ReadDXF", "WriteDXF", false, false, false, Read, Write};

}  // namespace tervane
