// Reading IGES files: the reader keeps what the sections state as they arrive and places the
// points once the whole file is known.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Affine.h"
#include "FileRun.h"
#include "Iges.h"
#include "NumberText.h"

namespace tervane {
namespace {

// The parameters of a record up to its record delimiter, Hollerith strings ("3Ha,b") kept
// whole. False when the record delimiter has not come yet.
bool SplitParameters(std::string_view text, char parameterDelimiter, char recordDelimiter,
                     std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == parameterDelimiter || c == recordDelimiter) {
            fields.push_back(text.substr(start, i - start));
            if (c == recordDelimiter) {
                return true;
            }
            start = ++i;
            continue;
        }
        if (c >= '0' && c <= '9') {
            // A count and "H" begin a string of that many characters.
            size_t j = i;
            size_t count = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && count < 100000) {
                count = count * 10 + static_cast<size_t>(text[j] - '0');
                ++j;
            }
            const bool leading = TrimBlanks(text.substr(start, i - start)).empty();
            if (leading && j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
                i = std::min(text.size(), j + 1 + count);
                continue;
            }
            i = j;
            continue;
        }
        ++i;
    }
    return false;
}

// Finds the end of a Parameter record as its lines arrive, each byte looked at once: the
// record delimiter outside Hollerith strings.
class RecordEnd {
public:
    RecordEnd(char parameterDelimiter, char recordDelimiter)
        : parameter_(parameterDelimiter), record_(recordDelimiter) {}
    void Reset() {
        at_ = 0;
        stringLeft_ = 0;
        count_ = 0;
        fieldStart_ = true;
        starts_.clear();
        starts_.push_back(0);
    }
    // True once `text` (the record so far, growing between calls) holds its delimiter.
    bool Feed(std::string_view text) {
        for (; at_ < text.size(); ++at_) {
            const char c = text[at_];
            if (stringLeft_ > 0) {
                --stringLeft_;
                continue;
            }
            if (c == record_) {
                starts_.push_back(at_ + 1);
                return true;
            }
            if (c == parameter_) {
                starts_.push_back(at_ + 1);
                fieldStart_ = true;
                count_ = 0;
                continue;
            }
            if (fieldStart_ && c >= '0' && c <= '9') {
                count_ = std::min<size_t>(count_ * 10 + static_cast<size_t>(c - '0'), 1 << 24);
                continue;
            }
            if (fieldStart_ && count_ > 0 && (c == 'H' || c == 'h')) {
                stringLeft_ = count_;
            } else if (fieldStart_ && c == ' ' && count_ == 0) {
                continue;
            }
            fieldStart_ = false;
            count_ = 0;
        }
        return false;
    }

    // Once Feed is true: the record's parameters, as SplitParameters cuts them.
    void Fields(std::string_view text, std::vector<std::string_view>& fields) const {
        fields.clear();
        for (size_t k = 0; k + 1 < starts_.size(); ++k) {
            fields.push_back(text.substr(starts_[k], starts_[k + 1] - 1 - starts_[k]));
        }
    }

private:
    char parameter_;
    char record_;
    std::vector<size_t> starts_{0};  // where each parameter begins
    size_t at_ = 0;
    size_t stringLeft_ = 0;
    size_t count_ = 0;
    bool fieldStart_ = true;
};

// The text of a Hollerith parameter ("2HMM" gives "MM"), or the parameter itself.
std::string_view HollerithText(std::string_view parameter) {
    parameter = TrimBlanks(parameter);
    const auto h = parameter.find_first_of("Hh");
    if (h != std::string_view::npos && h > 0 && parameter.find_first_not_of("0123456789") == h) {
        return parameter.substr(h + 1);
    }
    return parameter;
}

// Millimetres in one unit of the file, from the units flag or, where it leaves it open, the
// units name; 0 when neither names a unit.
double MillimetresPerUnit(std::string_view flag, std::string_view name) {
    static const double byFlag[] = {0,    25.4, 1,      0,     304.8, 1609344,
                                    1000, 1e6,  0.0254, 0.001, 10,    0.0000254};
    const std::string_view digits = TrimBlanks(flag);
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value >= 1 && value <= 11 && value != 3) {
        return byFlag[value];
    }
    const std::string_view unit = TrimBlanks(HollerithText(name));
    static const std::pair<const char*, double> byName[] = {
        {"IN", 25.4},    {"INCH", 25.4}, {"MM", 1},          {"M", 1000},
        {"CM", 10},      {"FT", 304.8},  {"MI", 1609344},    {"KM", 1e6},
        {"MIL", 0.0254}, {"UM", 0.001},  {"UIN", 0.0000254},
    };
    for (const auto& [text, millimetres] : byName) {
        if (EqualsNoCase(unit, text)) {
            return millimetres;
        }
    }
    return 0;
}

// Longer records (a group of very many members) are not points and are refused.
constexpr size_t kMaxRecord = size_t{16} << 20;

// The number in a fixed field of a line; blanks and anything after the digits are ignored.
// The unsigned number of a fixed field, 0 when blank; -1 when it holds anything else, which
// read as its leading digits would name another entry.
int32_t Column(std::string_view line, size_t from, size_t width) {
    const std::string_view text = TrimBlanks(line.substr(from, width));
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 99'999'999) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The numbers of a one-line point record "116,x,y,z;" in plain decimals, read where they
// stand; false for any other line, which the general path takes.
bool QuickNumbers(std::string_view line, char parameterDelimiter, char recordDelimiter,
                  double* xyz) {
    if (line.substr(0, 3) != "116") {
        return false;
    }
    const char* p = line.data() + 3;
    const char* end = line.data() + 64;
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    if (p == end || *p != parameterDelimiter) {
        return false;
    }
    p = PlainNumbers(p + 1, end, parameterDelimiter, xyz, 3);
    if (!p || p == end || (*p != parameterDelimiter && *p != recordDelimiter)) {
        return false;
    }
    // The record ends on this line and holds no string (as the general path requires).
    for (; p < end && *p != recordDelimiter; ++p) {
        if (*p == 'H' || *p == 'h') {
            return false;
        }
    }
    return p != end;
}

// A line as the work threads cut it: what its fixed columns hold, and the numbers of a point
// record as most files write it, with the usual delimiters (the reader uses them only when the
// file's are those).
struct IgesLine {
    bool blank = false;
    bool quick = false;
    char section = 0;
    int32_t sequence = 0;
    int32_t type = 0;         // Directory: the entity type; Parameter: the owning entry
    int32_t parameter = 0;    // Directory: the first line of its Parameter record
    int32_t matrix = 0;       // Directory: its transformation
    int32_t subordinate = 0;  // Directory: the status's subordinate switch (01, 03: physically
                              // dependent)
    double xyz[3] = {0, 0, 0};
};

// The line padded with blanks to its 80 columns, in `padded` where it is shorter.
std::string_view Columns(std::string_view raw, char (&padded)[80]) {
    if (raw.size() >= 80) {
        return raw.substr(0, 80);
    }
    std::memcpy(padded, raw.data(), raw.size());
    std::memset(padded + raw.size(), ' ', 80 - raw.size());
    return std::string_view(padded, 80);
}

// One read of a file, section by section: the Global section's delimiters and units, the
// Directory's entries, the Parameter records (points, matrices, subfigures) and the Terminate
// section's counts, checked as they come; then the points placed by their matrices and by
// subfigure instances.
// Deeper than this, a subfigure definition is taken to hold itself.
constexpr int kDeepestSubfigure = 32;

class IgesReader {
public:
    IgesReader(const ReadRequest& request, ScanPointSet& points)
        : path_(request.path),
          inchesWanted_(request.inchesWanted),
          fileMillimetres_(request.fileMillimetres),
          points_(points),
          leftOut_(request.leftOut) {}

    void Read(TextInput& in, PointProgress& progress);

private:
    struct Entry {
        int32_t type = 0;
        int32_t matrix = 0;
        int32_t parameter = 0;   // the first line of its Parameter record
        bool dependent = false;  // another entity uses it: a plane's location, say
    };
    // A point whose entry names a transformation, moved once the matrices are known.
    struct Placed {
        int32_t point;
        int32_t matrix;
        int64_t line;
    };
    // Subfigures: a definition (308) lists the entities it holds, which an instance (408)
    // places, scaled and moved; the points of a definition are not the file's own.
    struct Instance {
        int32_t entry = 0;
        int32_t definition = 0;
        double move[3] = {0, 0, 0};  // in the file's units
        double scale = 1;
        int64_t line = 0;
    };

    [[noreturn]] void Fault(ErrorText what, int64_t line) const {
        throw LineError(kErrDamagedFile, std::move(what), line, path_);
    }
    void Section(char section, int64_t lineNumber);
    void EndGlobal();
    void Line(std::string_view raw, const IgesLine& cut, int64_t lineNumber);
    void DirectoryLine(const IgesLine& cut, int64_t lineNumber);
    void ParameterLine(std::string_view line, const IgesLine& cut, int64_t lineNumber);
    void TerminateLine(std::string_view line, int64_t lineNumber);
    void EndOfFile(int64_t lastLine);

    // With a Directory, a record is a point's when its entry says so.
    bool PointEntry() const;
    bool QuickPoint(std::string_view line, const IgesLine& cut);
    bool OneLineRecord(std::string_view line);
    void TakeRecord();
    void TakeSubfigure(std::string_view type);
    void TakePoint();
    void Keep(int32_t point);
    // The point of Directory entry `entry` (a sequence number, as the file gives it); 0 for none.
    int32_t PointOfEntry(int32_t entry) const {
        const auto slot = static_cast<size_t>(entry / 2);
        return entry > 0 && entry % 2 == 1 && slot < pointOfEntry_.size() ? pointOfEntry_[slot] : 0;
    }
    int32_t Integer(size_t k) const;
    double Real(size_t k, double otherwise) const;

    void ApplyMatrices();
    void PlaceSubfigures();
    Affine InstanceMap(const Instance& instance) const;
    int64_t CountPlaced(int32_t definition, int64_t line, int depth);
    void Place(const Instance& instance, const Affine& outer, int depth);

    static constexpr std::string_view kSections = "SGDPT";

    const std::string& path_;
    const bool inchesWanted_;
    double* const fileMillimetres_;
    ScanPointSet& points_;

    std::string global_;
    bool headerDone_ = false;
    char parameterDelimiter_ = ',';
    char recordDelimiter_ = ';';
    double factor_ = 1;
    // The structure the file states, checked as it goes: sections in order, each line's
    // count, and the Terminate section's counts of them.
    size_t lastSection_ = 0;
    int64_t sectionLines_[5] = {0, 0, 0, 0, 0};
    std::vector<Entry> directory_;  // by (sequence number - 1) / 2

    std::string record_;
    int64_t recordLine_ = 0;
    int32_t recordEntry_ = 0;
    int32_t ended_ = -1;  // the entry whose record ended last: its further lines are a comment
    std::vector<std::string_view> fields_;
    RecordEnd recordEnd_{',', ';'};

    std::vector<Placed> placed_;
    // By Directory sequence number: each placed point finds its matrix at once, however many
    // there are.
    std::unordered_map<int32_t, std::array<double, 12>> matrices_;
    std::unordered_map<int32_t, std::vector<int32_t>> definitions_;
    std::unordered_map<int32_t, Instance> instances_;
    // Of each definition counted: the members that place points, and how many they place.
    struct Live {
        std::vector<int32_t> members;
        int64_t points = 0;
    };
    std::unordered_map<int32_t, Live> live_;
    std::vector<int32_t> instanceOrder_;
    // The point of each Directory entry that has one, by (sequence number - 1) / 2; 0 for none.
    // One slot a entry, not a map node a point: a file of millions of points allocates nothing
    // for them.
    std::vector<int32_t> pointOfEntry_;
    int32_t entriesWithPoints_ = 0;
    int32_t dependentPoints_ = 0;  // points whose entry another entity uses
    LeftOut* leftOut_;
    std::vector<double> placedPoints_;  // x, y, z of each, in instance order
    int64_t visits_ = 0;
};

void IgesReader::Read(TextInput& in, PointProgress& progress) {
    // Room for as many Directory entries as the file can hold, two lines each, so that millions
    // of them are neither copied as the tables grow nor their memory touched twice.
    const auto entries = static_cast<size_t>(
        std::min<uint64_t>(in.Length() / 160 + 1, uint64_t{2} * kMaxIgesPoints));
    directory_.reserve(entries);
    pointOfEntry_.reserve(entries);
    // The work threads cut the lines; each is then taken here in the file's order.
    ReadLinesInPieces<IgesLine>(
        in,
        [](std::string_view raw, IgesLine& cut) {
            cut.blank = TrimBlanks(raw).empty();
            if (cut.blank) {
                return;
            }
            char padded[80];
            const std::string_view line = Columns(raw, padded);
            cut.section = line[72];
            cut.sequence = Column(line, 73, 7);
            if (cut.section == 'D') {
                cut.type = Column(line, 0, 8);
                cut.parameter = Column(line, 8, 8);
                cut.matrix = Column(line, 48, 8);
                cut.subordinate = Column(line, 66, 2);
            } else if (cut.section == 'P') {
                cut.type = Column(line, 64, 8);
                cut.quick = QuickNumbers(line, ',', ';', cut.xyz);
            }
        },
        [&](int64_t lineNumber, std::string_view raw, const IgesLine& cut, uint64_t consumed) {
            if (!cut.blank) {
                Line(raw, cut, lineNumber);
                progress.Read(consumed, in.Length());
            }
        });
    EndOfFile(in.LastLine());
    ApplyMatrices();
    PlaceSubfigures();
}

void IgesReader::Line(std::string_view raw, const IgesLine& cut, int64_t lineNumber) {
    char padded[80];
    const std::string_view line = Columns(raw, padded);
    Section(cut.section, lineNumber);
    switch (cut.section) {
        case 'S':
            break;
        case 'G':
            global_.append(line.substr(0, 72));
            break;
        case 'D':
            DirectoryLine(cut, lineNumber);
            break;
        case 'P':
            ParameterLine(line, cut, lineNumber);
            break;
        case 'T':
            TerminateLine(line, lineNumber);
            break;
        case 'C':
        case 'B':
            throw LineError(kErrUnreadableKind, Say(ids::kMsgIgesCompressed), lineNumber, path_);
        default:
            throw LineError(kErrUnreadableKind, Say(ids::kMsgIgesNotALine, Excerpt(raw)),
                            lineNumber, path_);
    }
}

void IgesReader::Section(char section, int64_t lineNumber) {
    const size_t rank = kSections.find(section);
    if (rank == std::string_view::npos) {
        return;
    }
    if (lastSection_ == 4) {
        Fault(Say(ids::kMsgIgesAfterTerminate), lineNumber);
    }
    if (rank < lastSection_) {
        Fault(Say(ids::kMsgIgesSectionOrder, std::string(1, section),
                  std::string(1, kSections[lastSection_])),
              lineNumber);
    }
    lastSection_ = rank;
    ++sectionLines_[rank];
}

void IgesReader::EndGlobal() {
    headerDone_ = true;
    // The delimiters, then the units: flag (14) and name (15), strings honoured.
    if (global_.size() >= 3 && global_[0] == '1' && (global_[1] == 'H' || global_[1] == 'h')) {
        parameterDelimiter_ = global_[2];
    }
    std::string_view rest(global_);
    if (global_.size() >= 3 && global_[0] == '1') {
        rest.remove_prefix(std::min<size_t>(4, rest.size()));
        if (rest.size() >= 3 && rest[0] == '1' && (rest[1] == 'H' || rest[1] == 'h')) {
            recordDelimiter_ = rest[2];
        }
    }
    SplitParameters(global_, parameterDelimiter_, recordDelimiter_, fields_);
    if (!global_.empty() && fields_.empty()) {
        // No record delimiter: take the parameters there are. The fields point into
        // `global_`, which must outlive them.
        global_ += recordDelimiter_;
        SplitParameters(global_, parameterDelimiter_, recordDelimiter_, fields_);
    }
    double millimetres = MillimetresPerUnit(fields_.size() > 13 ? fields_[13] : "",
                                            fields_.size() > 14 ? fields_[14] : "");
    bool inches = false;
    if (millimetres == 0) {
        for (const std::string_view f : fields_) {
            const std::string_view p = TrimBlanks(f);
            if (EqualsNoCase(p, "2HMM")) {
                break;
            }
            if (EqualsNoCase(p, "2HIN") || EqualsNoCase(p, "4HINCH")) {
                inches = true;
                break;
            }
        }
        millimetres = inches ? 25.4 : 1;
    }
    recordEnd_ = RecordEnd(parameterDelimiter_, recordDelimiter_);
    if (fileMillimetres_) {
        *fileMillimetres_ = millimetres;
    }
    if (millimetres == 25.4 || millimetres == 1) {
        factor_ = UnitsFactor(inchesWanted_, millimetres == 25.4);  // exact for both
    } else {
        factor_ = inchesWanted_ ? millimetres / 25.4 : millimetres;
    }
}

void IgesReader::DirectoryLine(const IgesLine& cut, int64_t lineNumber) {
    if (!headerDone_) {
        EndGlobal();
    }
    if (cut.sequence <= 0) {
        Fault(Say(ids::kMsgIgesDirectorySequence), lineNumber);
    }
    if (cut.sequence % 2 == 1) {
        const int32_t damaged = cut.type < 0        ? ids::kMsgIgesEntryType
                                : cut.parameter < 0 ? ids::kMsgIgesEntryParameter
                                : cut.matrix < 0    ? ids::kMsgIgesEntryMatrix
                                                    : 0;
        if (damaged) {
            Fault(Say(damaged, cut.sequence), lineNumber);
        }
        const auto index = static_cast<size_t>(cut.sequence / 2);
        if (directory_.size() <= index) {
            directory_.resize(index + 1);
        }
        directory_[index] = {cut.type, cut.matrix, cut.parameter,
                             cut.subordinate == 1 || cut.subordinate == 3};
    }
}

void IgesReader::ParameterLine(std::string_view line, const IgesLine& cut, int64_t lineNumber) {
    if (!headerDone_) {
        EndGlobal();
    }
    const int32_t owner = cut.type;
    if (owner < 0 || cut.sequence <= 0) {
        Fault(Say(owner < 0 ? ids::kMsgIgesParameterPointer : ids::kMsgIgesParameterSequence),
              lineNumber);
    }
    if (!directory_.empty() &&
        (owner % 2 == 0 || static_cast<size_t>(owner / 2) >= directory_.size() ||
         directory_[static_cast<size_t>(owner / 2)].type == 0)) {
        Fault(Say(ids::kMsgIgesParameterNoEntry, owner), lineNumber);
    }
    if (!record_.empty() && owner != recordEntry_) {
        Fault(Say(ids::kMsgIgesParameterInside, owner, recordEntry_), lineNumber);
    }
    if (record_.empty()) {
        // After its record's delimiter an entry may write a comment, over further lines of
        // its own: they hold no record.
        if (!directory_.empty() && owner == ended_) {
            return;
        }
        recordEntry_ = owner;
        recordLine_ = lineNumber;
        // The pointers both ways: the entry's record starts here.
        if (!directory_.empty()) {
            const int32_t start = directory_[static_cast<size_t>(owner / 2)].parameter;
            const int32_t here = cut.sequence;
            if (start != here) {
                Fault(Say(ids::kMsgIgesRecordStart, owner, here, start), lineNumber);
            }
        }
        if (QuickPoint(line, cut) || OneLineRecord(line)) {
            ended_ = owner;
            return;
        }
    }
    record_.append(line.substr(0, 64));
    if (recordEnd_.Feed(record_)) {
        recordEnd_.Fields(record_, fields_);
        TakeRecord();
        record_.clear();
        recordEnd_.Reset();
        ended_ = owner;
    } else if (record_.size() > kMaxRecord) {
        throw LineError(kErrLineTooLong, Say(ids::kMsgIgesRecordTooLong, kMaxRecord), recordLine_,
                        path_);
    }
}

void IgesReader::TerminateLine(std::string_view line, int64_t lineNumber) {
    // The counts of the sections before it: a file cut short, or lines lost or added, shows
    // here.
    const char* names[] = {"Start", "Global", "Directory", "Parameter"};
    for (size_t k = 0; k < 4; ++k) {
        const std::string_view field = line.substr(k * 8, 8);
        if (field[0] != kSections[k]) {
            continue;
        }
        const int32_t stated = Column(field, 1, 7);
        if (stated != sectionLines_[k]) {
            Fault(Say(ids::kMsgIgesTerminateCount, stated, names[k], sectionLines_[k]), lineNumber);
        }
    }
}

void IgesReader::EndOfFile(int64_t lastLine) {
    // A file with a Directory states its structure to the end: without its Terminate line it
    // was cut short, and whatever records are missing would be lost in silence.
    if (!directory_.empty() && lastSection_ != 4) {
        Fault(Say(ids::kMsgIgesNoTerminate), lastLine);
    }
    if (!record_.empty()) {
        // The last record lacked its delimiter; its fields point into `record_`.
        record_ += recordDelimiter_;
        if (SplitParameters(record_, parameterDelimiter_, recordDelimiter_, fields_)) {
            TakeRecord();
        }
    }
}

bool IgesReader::PointEntry() const {
    return recordEntry_ % 2 == 1 && static_cast<size_t>(recordEntry_ / 2) < directory_.size() &&
           directory_[static_cast<size_t>(recordEntry_ / 2)].type == 116;
}

// The one-line point record of most files, "116,x,y,z;" in plain decimals: read where it
// stands, or taken as the work thread read it where the file's delimiters are the usual ones.
// False leaves the record to the general path.
bool IgesReader::QuickPoint(std::string_view line, const IgesLine& cut) {
    if (!PointEntry()) {
        return false;
    }
    double xyz[3];
    if (parameterDelimiter_ == ',' && recordDelimiter_ == ';') {
        if (!cut.quick) {
            return false;
        }
        std::copy_n(cut.xyz, 3, xyz);
    } else if (!QuickNumbers(line, parameterDelimiter_, recordDelimiter_, xyz)) {
        return false;
    }
    for (double& v : xyz) {
        v *= factor_;
        if (!std::isfinite(v)) {
            return false;
        }
    }
    const int32_t point = points_.AddPoint();
    std::copy_n(xyz, 3, points_.ScanPoints.Row(point));
    Keep(point);
    return true;
}

// Most records are one line without strings: cut where they stand. A string ("nH...") or a
// record that goes on takes the long way; false leaves it to that.
bool IgesReader::OneLineRecord(std::string_view line) {
    fields_.clear();
    size_t start = 0;
    for (size_t i = 0; i < 64; ++i) {
        const char c = line[i];
        if (c == parameterDelimiter_ || c == recordDelimiter_) {
            fields_.push_back(line.substr(start, i - start));
            start = i + 1;
            if (c == recordDelimiter_) {
                TakeRecord();
                return true;
            }
        } else if (c == 'H' || c == 'h') {
            return false;
        }
    }
    return false;
}

void IgesReader::TakeRecord() {
    // The entity type stands in the Directory entry and again as the record's first
    // parameter: where they differ, the file is damaged and neither can be trusted.
    if (!directory_.empty() && !fields_.empty() && recordEntry_ % 2 == 1 &&
        static_cast<size_t>(recordEntry_ / 2) < directory_.size()) {
        const int32_t stated = directory_[static_cast<size_t>(recordEntry_ / 2)].type;
        const std::string_view held = TrimBlanks(fields_[0]);
        if (held != std::to_string(stated)) {
            Fault(Say(ids::kMsgIgesEntityMismatch, recordEntry_, stated, Excerpt(held)),
                  recordLine_);
        }
    }
    const std::string_view type = fields_.empty() ? std::string_view() : TrimBlanks(fields_[0]);
    if (type == "124" && fields_.size() >= 13) {
        std::array<double, 12> m{};
        for (size_t k = 0; k < 12; ++k) {
            m[k] = FieldNumber(fields_[k + 1], recordLine_, path_, true);
        }
        matrices_.insert_or_assign(recordEntry_, m);
        return;
    }
    if (!directory_.empty() && (type == "308" || type == "408")) {
        TakeSubfigure(type);
        return;
    }
    if (directory_.empty() ? type == "116" : PointEntry()) {
        TakePoint();
    }
}

int32_t IgesReader::Integer(size_t k) const {
    return k < fields_.size() && !TrimBlanks(fields_[k]).empty()
               ? static_cast<int32_t>(FieldNumber(fields_[k], recordLine_, path_, true))
               : 0;
}

double IgesReader::Real(size_t k, double otherwise) const {
    return k < fields_.size() && !TrimBlanks(fields_[k]).empty()
               ? FieldNumber(fields_[k], recordLine_, path_, true)
               : otherwise;
}

void IgesReader::TakeSubfigure(std::string_view type) {
    if (type == "308") {
        // Depth, name, the count of entities, then their Directory entries.
        const int32_t count = Integer(3);
        if (count < 0 || fields_.size() < 4 + static_cast<size_t>(count)) {
            Fault(Say(ids::kMsgIgesShortSubfigure), recordLine_);
        }
        std::vector<int32_t>& members = definitions_[recordEntry_];
        for (int32_t k = 0; k < count; ++k) {
            members.push_back(Integer(4 + static_cast<size_t>(k)));
        }
        return;
    }
    Instance instance;
    instance.entry = recordEntry_;
    instance.definition = Integer(1);
    for (size_t k = 0; k < 3; ++k) {
        instance.move[k] = Real(2 + k, 0);
    }
    instance.scale = Real(5, 1);
    instance.line = recordLine_;
    instances_[recordEntry_] = instance;
    instanceOrder_.push_back(recordEntry_);
}

void IgesReader::TakePoint() {
    if (fields_.size() < 4) {
        throw LineError(kErrEndInsidePoint, Say(ids::kMsgIgesShortPoint), recordLine_, path_);
    }
    const int32_t point = points_.AddPoint();
    double* row = points_.ScanPoints.Row(point);
    for (int k = 0; k < 3; ++k) {
        const std::string_view field = fields_[static_cast<size_t>(k) + 1];
        row[k] = FieldNumber(field, recordLine_, path_, true) * factor_;
        if (!std::isfinite(row[k])) {
            throw FieldError(kErrNumberOutOfRange, field, recordLine_, path_);
        }
    }
    Keep(point);
}

// Notes the entry of a point read, and the matrix that places it.
void IgesReader::Keep(int32_t point) {
    if (directory_.empty()) {
        return;
    }
    const auto slot = static_cast<size_t>(recordEntry_ / 2);
    if (pointOfEntry_.size() < directory_.size()) {
        pointOfEntry_.resize(directory_.size());
    }
    entriesWithPoints_ += pointOfEntry_[slot] == 0 ? 1 : 0;
    dependentPoints_ += directory_[slot].dependent && pointOfEntry_[slot] == 0 ? 1 : 0;
    pointOfEntry_[slot] = point;
    const int32_t matrix = directory_[slot].matrix;
    if (matrix > 0) {
        placed_.push_back({point, matrix, recordLine_});
    }
}

void IgesReader::ApplyMatrices() {
    // In the file's units the matrix moves a point by T; the points are already scaled, so T
    // is too.
    for (const Placed& p : placed_) {
        const auto m = matrices_.find(p.matrix);
        if (m == matrices_.end()) {
            continue;
        }
        const auto& r = m->second;
        double* row = points_.ScanPoints.Row(p.point);
        const double x = row[0], y = row[1], z = row[2];
        for (int k = 0; k < 3; ++k) {
            const size_t o = static_cast<size_t>(4 * k);
            row[k] = r[o] * x + r[o + 1] * y + r[o + 2] * z + r[o + 3] * factor_;
            if (!std::isfinite(row[k])) {
                throw FieldError(kErrNumberOutOfRange, GeneralText(row[k]), p.line, path_);
            }
        }
    }
}

// An instance's map: p -> M(S p + T), M its own matrix, T in the file's units.
Affine IgesReader::InstanceMap(const Instance& instance) const {
    Affine m;
    const size_t index = static_cast<size_t>(instance.entry / 2);
    if (index < directory_.size() && directory_[index].matrix > 0) {
        if (const auto found = matrices_.find(directory_[index].matrix); found != matrices_.end()) {
            m = Affine::FromRows(found->second);
            for (auto& row : m.m) {
                row[3] *= factor_;
            }
        }
    }
    Affine scaleAndMove;
    for (int k = 0; k < 3; ++k) {
        scaleAndMove.m[k][k] = instance.scale;
        scaleAndMove.m[k][3] = instance.move[k] * factor_;
    }
    return m.After(scaleAndMove);
}

// The points an instance of `definition` places, counted once a definition, however many
// instances place it; its members that place none are left out of its live list, so that no
// placement walks them again.
int64_t IgesReader::CountPlaced(int32_t definition, int64_t line, int depth) {
    if (depth > kDeepestSubfigure) {
        Fault(Say(ids::kMsgIgesNestedSubfigures, kDeepestSubfigure), line);
    }
    if (const auto known = live_.find(definition); known != live_.end()) {
        return known->second.points;
    }
    const auto found = definitions_.find(definition);
    if (found == definitions_.end()) {
        Fault(Say(ids::kMsgIgesNoDefinition, definition), line);
    }
    Live live;
    for (const int32_t member : found->second) {
        int64_t n = 0;
        if (PointOfEntry(member) > 0) {
            n = 1;
        } else if (const auto nested = instances_.find(member); nested != instances_.end()) {
            n = CountPlaced(nested->second.definition, nested->second.line, depth + 1);
        }
        if (n > 0) {
            live.members.push_back(member);
            live.points = std::min<int64_t>(live.points + n, int64_t{kMaxIgesPoints} + 1);
        }
    }
    return live_.insert_or_assign(definition, std::move(live)).first->second.points;
}

void IgesReader::Place(const Instance& instance, const Affine& outer, int depth) {
    // Nested instances multiply: a damaged file must not keep the reader for ever.
    if (++visits_ > 10'000'000) {
        Fault(Say(ids::kMsgIgesTooManyPlacements, 10000000), instance.line);
    }
    const Affine map = outer.After(InstanceMap(instance));
    for (const int32_t member : live_.at(instance.definition).members) {
        if (const int32_t point = PointOfEntry(member); point > 0) {
            double xyz[3];
            map.Apply(points_.ScanPoints.Row(point), xyz);
            for (const double v : xyz) {
                if (!std::isfinite(v)) {
                    throw FieldError(kErrNumberOutOfRange, GeneralText(v), instance.line, path_);
                }
                placedPoints_.push_back(v);
            }
        } else {
            Place(instances_.at(member), map, depth + 1);
        }
    }
}

void IgesReader::PlaceSubfigures() {
    if (definitions_.empty() && dependentPoints_ == 0) {
        return;
    }
    // What a definition holds, its nested instances' definitions too, is no point of the
    // file's own; an instance puts each of its points where the file shows it.
    std::unordered_set<int32_t> inDefinition;
    for (const auto& [entry, members] : definitions_) {
        inDefinition.insert(members.begin(), members.end());
    }
    const int32_t before = points_.PointCount;
    // Counted before anything is placed: definitions that list each other many times over
    // would otherwise fill the memory or keep the reader for ever.
    int64_t placing = 0;
    for (const int32_t entry : instanceOrder_) {
        if (!inDefinition.contains(entry)) {
            const Instance& instance = instances_[entry];
            placing += CountPlaced(instance.definition, instance.line, 1);
            if (placing > kMaxIgesPoints) {
                Fault(Say(ids::kMsgIgesTooManyPlaced, kMaxIgesPoints), instance.line);
            }
        }
    }
    placedPoints_.reserve(static_cast<size_t>(placing) * 3);
    for (const int32_t entry : instanceOrder_) {
        if (!inDefinition.contains(entry)) {
            Place(instances_[entry], Affine{}, 1);
        }
    }
    // The file's own points keep their order; the placed ones follow them.
    std::unordered_set<int32_t> memberPoint;
    for (const int32_t entry : inDefinition) {
        if (const int32_t point = PointOfEntry(entry); point > 0) {
            memberPoint.insert(point);
        }
    }
    // A point another entity uses (a plane's location, a curve's end) that no instance places
    // is a construction point, not a measured one: left out, and counted for the receipt.
    int64_t construction = 0;
    if (dependentPoints_ > 0) {
        for (size_t slot = 0; slot < pointOfEntry_.size(); ++slot) {
            const int32_t point = pointOfEntry_[slot];
            if (point > 0 && directory_[slot].dependent && memberPoint.insert(point).second) {
                ++construction;
            }
        }
    }
    if (leftOut_) {
        leftOut_->constructionPoints += construction;
    }
    const int32_t kept = before - static_cast<int32_t>(memberPoint.size());
    int32_t to = before - entriesWithPoints_;
    for (int32_t p = to + 1; p <= before; ++p) {
        if (memberPoint.contains(p)) {
            continue;
        }
        ++to;
        if (to != p) {
            std::copy_n(points_.ScanPoints.Row(p), 3, points_.ScanPoints.Row(to));
        }
    }
    points_.PointCount = kept;
    if (construction > 0 && kept == before - entriesWithPoints_ && placedPoints_.empty()) {
        throw ErrorOf(kErrNoPoint, Say(construction == 1 ? ids::kMsgIgesOnlyConstructionPoint
                                                         : ids::kMsgIgesOnlyConstructionPoints,
                                       path_, construction));
    }
    for (size_t i = 0; i < placedPoints_.size(); i += 3) {
        const int32_t p = points_.AddPoint();
        std::copy_n(&placedPoints_[i], 3, points_.ScanPoints.Row(p));
    }
}

}  // namespace

int16_t ReadIGES(const ReadRequest& request, FileContext ctx) {
    return RunReader(kIgesFormat, request, ctx, [&](TextInput& in, PointProgress& progress) {
        IgesReader(request, ctx.points).Read(in, progress);
    });
}

}  // namespace tervane
