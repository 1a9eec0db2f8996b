#include "Ncc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

// The number texts after the first X, Y and Z words of `line` (comments already blanked), in
// one pass: digits, one ".", and a sign only before anything else. Empty where the letter is
// absent or no number follows it.
void AxisWords(std::string_view line, std::string_view (&words)[3]) {
    size_t found[3] = {std::string_view::npos, std::string_view::npos, std::string_view::npos};
    int left = 3;
    for (size_t at = 0; at < line.size() && left > 0; ++at) {
        const int k = (line[at] | 0x20) - 'x';  // X, Y, Z in either case
        if (k >= 0 && k < 3 && found[k] == std::string_view::npos) {
            found[k] = at;
            --left;
        }
    }
    for (int k = 0; k < 3; ++k) {
        words[k] = {};
        if (found[k] == std::string_view::npos) {
            continue;
        }
        const size_t start = found[k] + 1;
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
        words[k] = line.substr(start, i - start);
    }
}

// A line's axis words as the work threads read them: the number after each, or why not.
struct NcLine {
    bool text = true;    // no control bytes
    bool later = false;  // holds a comment: read in order, where its blanked copy lives
    std::string_view words[3];
    double values[3] = {0, 0, 0};
    ParseStatus status[3] = {ParseStatus::Ok, ParseStatus::Ok, ParseStatus::Ok};
};

// The line without what follows ";", which holds no words.
std::string_view CodeOf(std::string_view raw) {
    return raw.substr(0, raw.find(';'));
}

// `line` with each comment, "( ... )", made one blank, in `code`.
std::string_view BlankComments(std::string_view line, std::string& code) {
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
    return code;
}

void ParseWords(std::string_view line, NcLine& parsed) {
    AxisWords(line, parsed.words);
    for (int k = 0; k < 3; ++k) {
        const std::string_view w = parsed.words[k];
        parsed.values[k] = 0;
        parsed.status[k] = ParseStatus::Ok;
        if (w.empty()) {
            continue;
        }
        // A sign and a point, or a point alone, is how the writer writes a zero.
        const std::string_view digits = w.front() == '+' || w.front() == '-' ? w.substr(1) : w;
        if (digits.empty()) {
            parsed.status[k] = ParseStatus::NotANumber;
        } else if (digits != ".") {
            // A plain number of any length, as every reader takes it.
            parsed.status[k] = ParseNumber(w, parsed.values[k]);
        }
    }
}

}  // namespace

int16_t ReadNCC(const ReadRequest& request, FileContext ctx) {
    return RunReader(kNccFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        ScanPointSet& points = ctx.points;
        const double factor = UnitsFactor(request.inchesWanted, request.fileInches);
        // The first point of every file has nothing to carry over: a file gives the same points,
        // or the same error, whether it is read alone or after another.
        bool needAll = true;
        double carried[3] = {0, 0, 0};  // in the file's units
        std::string code;               // a line with its comments blanked, read here
        ReadLinesInPieces<NcLine>(
            in,
            [](std::string_view raw, NcLine& parsed) {
                parsed.text = IsText(raw);
                // A comment needs a copy of the line: that is done in order, below.
                parsed.later = CodeOf(raw).find('(') != std::string_view::npos;
                if (!parsed.later) {
                    ParseWords(CodeOf(raw), parsed);
                }
            },
            [&](int64_t lineNumber, std::string_view raw, NcLine& parsed, uint64_t consumed) {
                progress.Read(consumed, in.Length());
                if (!parsed.text) {
                    RequireText(raw, lineNumber, request.path);
                }
                if (parsed.later) {
                    ParseWords(BlankComments(CodeOf(raw), code), parsed);
                }
                const auto& words = parsed.words;
                if (words[0].empty() && words[1].empty() && words[2].empty()) {
                    return;
                }
                double xyz[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    const std::string_view w = words[k];
                    if (w.empty()) {
                        if (needAll) {
                            throw LineError(kErrIncompleteEntity,
                                            std::string("The first point has no ") +
                                                static_cast<char>('X' + k) + " word",
                                            lineNumber, request.path);
                        }
                        xyz[k] = carried[k];
                        continue;
                    }
                    switch (parsed.status[k]) {
                        case ParseStatus::Ok:
                            xyz[k] = parsed.values[k];
                            break;
                        case ParseStatus::OutOfRange:
                            throw FieldError(kErrNumberOutOfRange, w, lineNumber, request.path);
                        case ParseStatus::NotANumber:
                            throw FieldError(kErrNotANumber, w, lineNumber, request.path);
                    }
                    carried[k] = xyz[k];
                }
                needAll = false;
                for (int k = 0; k < 3; ++k) {
                    // A carried value was checked on its own line.
                    xyz[k] *= factor;
                    if (!std::isfinite(xyz[k])) {
                        throw FieldError(kErrNumberOutOfRange, words[k], lineNumber, request.path);
                    }
                }
                const int32_t p = points.AddPoint();
                std::copy_n(xyz, 3, points.ScanPoints.Row(p));
            });
    });
}

int16_t WriteNCC(const WriteRequest& request, FileContext ctx) {
    return RunWriter(kNccFormat, request, ctx, [&](TextOutput& out, PointProgress& progress) {
        const ScanPointSet& points = ctx.points;
        RequirePoints(points, request.path);
        WriteRows(out, progress, points.PointCount, 3 * (1 + kMaxNumberText) + 2,
                  [&](char* p, int32_t i) {
                      const double* row = points.ScanPoints.Row(i);
                      for (int k = 0; k < 3; ++k) {
                          *p++ = static_cast<char>('X' + k);
                          p = WriteNC(p, row[k]);
                      }
                      *p++ = '\r';
                      *p++ = '\n';
                      return p;
                  });
    });
}

namespace {
constexpr std::string_view kExtensions[] = {"nc", "ncc"};
}  // namespace

const FileFormat kNccFormat{
    .label = "NC/NCC",
    .extensions = kExtensions,
    .readerName = "ReadNCC",
    .writerName = "WriteNCC",
    .reader = ReadNCC,
    .writer = WriteNCC,
    .scanSource = true,
    .helpText = ids::kFormatNccHelp,
    .written = {WrittenNumbers::Kind::Decimals, 4},
};

}  // namespace tervane
