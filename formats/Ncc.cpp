#include "Ncc.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// The number text after the first `axis` word of `line` (comments already blanked): digits,
// one ".", and a sign only before anything else. Empty when the letter is absent or no
// number follows it.
std::string_view AxisWord(std::string_view line, char axis) {
    const char lower = static_cast<char>(axis - 'A' + 'a');
    size_t at = 0;
    while (at < line.size() && line[at] != axis && line[at] != lower) {
        ++at;
    }
    if (at == line.size()) {
        return {};
    }
    const size_t start = at + 1;
    size_t i = start;
    bool point = false;
    while (i < line.size()) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else if ((c == '+' || c == '-') && i == start) {
            ++i;
        } else {
            break;
        }
    }
    return line.substr(start, i - start);
}

}  // namespace

int16_t ReadNCC(const std::string& path, bool inchesWanted, bool fileInches,
                const Caption& caption, FileContext ctx) {
    return RunReader(ctx, "ReadNCC", path, caption, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        if (points.ReplacePoints) {
            points.PointCount = 0;
        }
        const double factor = UnitsFactor(inchesWanted, fileInches);
        // The first point of a read into an empty set has nothing to carry over.
        bool needAll = points.PointCount == 0;
        double carried[3] = {0, 0, 0};  // in the file's units
        std::string code;
        std::string_view raw;
        while (in.NextLine(raw)) {
            const int64_t lineNumber = in.Line() - 1;
            progress.Read(in);
            // Comments, "( ... )" and everything after ";", hold no words.
            std::string_view line = raw.substr(0, raw.find(';'));
            if (line.find('(') != std::string_view::npos) {
                code.clear();
                for (size_t i = 0; i < line.size(); ++i) {
                    if (line[i] == '(') {
                        const size_t close = line.find(')', i);
                        i = close == std::string_view::npos ? line.size() : close;
                        code += ' ';
                    } else {
                        code += line[i];
                    }
                }
                line = code;
            }
            std::string_view words[3];
            bool any = false;
            for (int k = 0; k < 3; ++k) {
                words[k] = AxisWord(line, static_cast<char>('X' + k));
                any = any || !words[k].empty();
            }
            if (!any) {
                continue;
            }
            double xyz[3];
            for (int k = 0; k < 3; ++k) {
                const std::string_view w = words[k];
                if (w.empty()) {
                    if (needAll) {
                        throw LineError(kErrIncompleteEntity,
                                        std::string("The first point has no ") +
                                            static_cast<char>('X' + k) + " word",
                                        lineNumber, path);
                    }
                    xyz[k] = carried[k];
                    continue;
                }
                // A sign and a point, or a point alone, is how the writer writes a zero.
                const std::string_view digits =
                    w.front() == '+' || w.front() == '-' ? w.substr(1) : w;
                if (digits == ".") {
                    xyz[k] = 0;
                } else if (!digits.empty()) {
                    const std::string_view number = w.front() == '+' ? digits : w;
                    if (std::from_chars(number.data(), number.data() + number.size(), xyz[k])
                            .ec != std::errc()) {
                        throw FieldError(kErrNumberOutOfRange, w, lineNumber, path);
                    }
                } else {
                    throw FieldError(kErrNotANumber, w, lineNumber, path);
                }
                carried[k] = xyz[k];
            }
            needAll = false;
            for (int k = 0; k < 3; ++k) {
                // A carried value was checked on its own line.
                xyz[k] *= factor;
                if (!std::isfinite(xyz[k])) {
                    throw FieldError(kErrNumberOutOfRange, words[k], lineNumber, path);
                }
            }
            const int32_t p = points.AddPoint();
            std::copy_n(xyz, 3, points.ScanPoints.Row(p));
        }
    });
}

int16_t WriteNCC(const std::string& path, const Caption& caption, FileContext ctx) {
    return RunWriter(ctx, "WriteNCC", path, caption, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, path);
        const int32_t n = points.PointCount;
        for (int32_t i = 1; i <= n; ++i) {
            char* p = out.Reserve(3 * (1 + kMaxNumberText) + 2);
            const double* row = points.ScanPoints.Row(i);
            for (int k = 0; k < 3; ++k) {
                *p++ = static_cast<char>('X' + k);
                p = WriteNC(p, row[k]);
            }
            *p++ = '\r';
            *p++ = '\n';
            out.Advance(p);
            progress.Wrote(i, n);
        }
    });
}

namespace {

constexpr std::string_view kExtensions[] = {"nc", "ncc"};

int16_t Read(const ReadRequest& r, FileContext ctx) {
    return ReadNCC(r.path, r.inchesWanted, r.fileInches, r.caption, ctx);
}

int16_t Write(const WriteRequest& r, FileContext ctx) {
    return WriteNCC(r.path, r.caption, ctx);
}

}  // namespace

const FileFormat kNccFormat{kExtensions, "ReadNCC", "WriteNCC", false, false, false, Read, Write};

}  // namespace tervane
