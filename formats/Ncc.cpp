#include "Ncc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "FileRun.h"
#include "NumberText.h"

namespace tervane {
namespace {

bool IsLetter(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value texts of the first X, Y and Z words of `line` (comments already blanked), in one
// pass: what follows the letter up to a blank or the next word's letter; an exponent ("1e5")
// stays with its number, to be refused with it rather than read as 1. Where the letter has
// no value at all, its text is the letter and what follows it up to a blank ("Zq", "Y"),
// marked bare. Empty where the letter is absent.
void AxisWords(std::string_view line, std::string_view (&words)[3], bool (&bare)[3]) {
    size_t found[3] = {std::string_view::npos, std::string_view::npos, std::string_view::npos};
    int left = 3;
    for (size_t at = 0; at < line.size() && left > 0; ++at) {
        const int k = (line[at] | 0x20) - 'x';  // X, Y, Z in either case
        if (k >= 0 && k < 3 && found[k] == std::string_view::npos) {
            found[k] = at;
            --left;
        }
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (int k = 0; k < 3; ++k) {
        words[k] = {};
        bare[k] = false;
        if (found[k] == std::string_view::npos) {
            continue;
        }
        const size_t start = found[k] + 1;
        size_t i = start;
        while (i < line.size() && !blank(line[i])) {
            const char c = line[i];
            if (IsLetter(c)) {
                const bool exponent =
                    (c | 0x20) == 'e' && i > start &&
                    (IsDigit(line[i - 1]) || line[i - 1] == '.') && i + 1 < line.size() &&
                    (IsDigit(line[i + 1]) || line[i + 1] == '+' || line[i + 1] == '-');
                if (!exponent) {
                    break;
                }
            }
            ++i;
        }
        if (i == start) {
            size_t end = start;
            while (end < line.size() && !blank(line[end])) {
                ++end;
            }
            words[k] = line.substr(found[k], end - found[k]);
            bare[k] = true;
            continue;
        }
        words[k] = line.substr(start, i - start);
    }
}

// A line's axis words as the work threads read them: the number after each, or why not.
struct NcLine {
    bool text = true;    // no control bytes
    bool later = false;  // holds a comment: read in order, where its blanked copy lives
    std::string_view words[3];
    bool bare[3] = {false, false, false};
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

// Whether `w` has the form of an NC number: a sign, digits and at most one point, and at
// least a digit or the point. A decimal comma, an exponent or a second point is none.
bool NcNumberForm(std::string_view w) {
    if (!w.empty() && (w.front() == '+' || w.front() == '-')) {
        w.remove_prefix(1);
    }
    bool point = false;
    for (const char c : w) {
        if (c == '.' && !point) {
            point = true;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return !w.empty();
}

void ParseWords(std::string_view line, NcLine& parsed) {
    AxisWords(line, parsed.words, parsed.bare);
    for (int k = 0; k < 3; ++k) {
        const std::string_view w = parsed.words[k];
        parsed.values[k] = 0;
        parsed.status[k] = ParseStatus::Ok;
        if (w.empty()) {
            continue;
        }
        if (parsed.bare[k] || !NcNumberForm(w)) {
            parsed.status[k] = ParseStatus::NotANumber;
        } else if (w.find_first_of("0123456789") != std::string_view::npos) {
            // A plain number of any length, as every reader takes it; a sign and a point, or a
            // point alone, is how the writer writes a zero.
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
                            throw LineError(
                                kErrIncompleteEntity,
                                Say(ids::kMsgNccNoWord, std::string(1, static_cast<char>('X' + k))),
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
