/*
 * Looks formats up in one constant table of pointers to their descriptions, builds the file
 * dialogs' filter strings from it, and sends a read or write to the function the matching
 * description holds. A path goes through FileExtension and FindFormat to a description, whose
 * reader or writer then gets the request and the context. Failures found here are reported through
 * detail::Fail. The filter builders and FilterIndexOf share the "text|patterns" layout, so a
 * change to it must be made on both sides.
 */
#include "FormatTable.h"

#include <algorithm>

#include "Cadl.h"
#include "Csv.h"
#include "Dxf.h"
#include "FileErrors.h"
#include "FileRun.h"
#include "Iges.h"
#include "IqData.h"
#include "Ncc.h"
#include "Ply.h"
#include "Step.h"
#include "Target.h"
#include "TextInput.h"
#include "Xyz.h"

namespace tervane {
namespace {

// The order is the windows' order.
const FileFormat* const kFormats[] = {
    &kCsvFormat,    &kCadlFormat,   &kDxfFormat, &kIgesFormat, &kNccFormat,
    &kTargetFormat, &kIqDataFormat, &kPlyFormat, &kStepFormat, &kXyzFormat,
};

// Changes only the letters a to z, whatever the locale; other bytes pass through.
std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Hands back detail::Fail's result, so a caller can report and return in one statement.
int16_t Unavailable(FileContext& ctx, const char* operation, int32_t what,
                    const std::string& path) {
    return detail::Fail(ctx, operation, ErrorOf(kErrFormatUnavailable, Say(what, path)));
}

}  // namespace

std::span<const FileFormat* const> Formats() {
    return kFormats;
}

// The comparison is exact: the extension must come in lower case and without its dot, as
// FileExtension gives it. If two formats listed the same one, the earlier in the table would win.
const FileFormat* FindFormat(std::string_view extension) {
    for (const FileFormat* format : kFormats) {
        for (const std::string_view e : format->extensions) {
            if (extension == e) {
                return format;
            }
        }
        for (const std::string_view e : format->aliases) {
            if (extension == e) {
                return format;
            }
        }
    }
    return nullptr;
}

const FileFormat* FormatOfPath(std::string_view path) {
    return FindFormat(FileExtension(path));
}

bool IsScanSource(const FileFormat& format) {
    return format.scanSource && format.Readable();
}

bool IsOutputChoice(const FileFormat& format) {
    return format.writerName != nullptr && !format.writtenOnlyFromItself;
}

std::string FormatFilter(bool (*take)(const FileFormat&)) {
    std::string filter;
    for (const FileFormat* format : kFormats) {
        if (take && !take(*format)) {
            continue;
        }
        std::string patterns;
        for (const auto& names : {format->extensions, format->aliases}) {
            for (const std::string_view e : names) {
                patterns += (patterns.empty() ? "*." : ";*.") + std::string(e);
            }
        }
        // With the extension "igs" and the alias "iges", the IGES entry becomes "IGES
        // (*.igs;*.iges)|*.igs;*.iges". A "|" in a label would shift the pieces FilterIndexOf
        // counts.
        filter += (filter.empty() ? "" : "|") + std::string(format->label) + " (" + patterns +
                  ")|" + patterns;
    }
    return filter;
}

std::vector<ExtensionEntry> ExtensionEntries(bool (*take)(const FileFormat&)) {
    std::vector<ExtensionEntry> entries;
    for (const FileFormat* format : kFormats) {
        // Unlike in FormatFilter, `take` is called untested, so it must not be null.
        if (!take(*format)) {
            continue;
        }
        // Aliases get no entry of their own. A format with a single extension shows its label; one
        // with several shows the extension in capitals, to tell its entries apart.
        for (const std::string_view e : format->extensions) {
            std::string name(format->label);
            if (format->extensions.size() > 1) {
                name = UpperCase(e);
            }
            entries.push_back({name + " (*." + std::string(e) + ")", e, format});
        }
    }
    return entries;
}

std::string ExtensionFilter(const std::vector<ExtensionEntry>& entries) {
    std::string filter;
    for (const ExtensionEntry& entry : entries) {
        filter += (filter.empty() ? "" : "|") + entry.text + "|*." + std::string(entry.extension);
    }
    return filter;
}

int FilterIndexOf(std::string_view filter, std::string_view extension) {
    // The patterns stand in every second piece: "text|patterns|text|patterns".
    int index = 0;
    size_t start = 0;
    for (int piece = 0; start <= filter.size(); ++piece) {
        // The last piece has no "|" after it: min turns npos into the filter's length, and start
        // then passes the end and stops the loop.
        const size_t bar = std::min(filter.find('|', start), filter.size());
        if (piece % 2 == 1) {
            ++index;
            std::string_view patterns = filter.substr(start, bar - start);
            while (!patterns.empty()) {
                const size_t semicolon = std::min(patterns.find(';'), patterns.size());
                // Whole patterns are compared, so "nc" does not match "*.ncc". In "CSV
                // (*.csv)|*.csv|NC/NCC (*.nc;*.ncc)|*.nc;*.ncc", "ncc" is found in piece 3, the
                // second pattern list, which gives 2.
                if (patterns.substr(0, semicolon) == "*." + std::string(extension)) {
                    return index;
                }
                // The min keeps the step over the semicolon from running past the end after the
                // last pattern.
                patterns.remove_prefix(std::min(semicolon + 1, patterns.size()));
            }
        }
        start = bar + 1;
    }
    return 0;
}

bool StatesUnits(const FileFormat& format, const std::string& path, std::string_view folder) {
    // The file itself is asked only when the format as a whole does not state units and supplies a
    // check.
    return format.statesUnits || (format.unitsInFile && format.unitsInFile(path, folder));
}

bool CanWrite(const FileFormat& input, const FileFormat& output) {
    // Formats are compared by address, so both arguments must be the table's own objects, not
    // copies.
    return !output.writtenOnlyFromItself || &input == &output;
}

namespace {

// The format that reads the request's path, or nullptr once its absence is reported.
const FileFormat* ReaderOf(const ReadRequest& request, FileContext& ctx) {
    const FileFormat* format = FormatOfPath(request.path);
    if (!format || !format->Readable()) {
        Unavailable(ctx, "Read", ids::kMsgNoReader, request.path);
        return nullptr;
    }
    return format;
}

}  // namespace

// The context is a copy, but its point set and interface are references, so the points still reach
// the caller's set.
int16_t ReadByExtension(const ReadRequest& request, FileContext ctx) {
    const FileFormat* format = ReaderOf(request, ctx);
    if (!format) {
        return -1;
    }
    if (!format->reader) {
        return Unavailable(ctx, format->readerName, ids::kMsgReaderUnavailable, request.path);
    }
    return format->reader(request, ctx);
}

int16_t CheckReadable(const ReadRequest& request, FileContext ctx) {
    const FileFormat* format = ReaderOf(request, ctx);
    if (!format) {
        return -1;
    }
    try {
        // Constructing the input is the whole test: a failure arrives as a FileError, and no
        // points are read or cleared.
        const TextInput probe(request.path, ctx.folder);
        return 0;
    } catch (const FileError& e) {
        return detail::Fail(ctx, format->readerName, e);
    }
}

int16_t WriteByExtension(const WriteRequest& request, FileContext ctx) {
    const FileFormat* format = FormatOfPath(request.path);
    if (!format) {
        return Unavailable(ctx, "Write", ids::kMsgNoWriter, request.path);
    }
    if (!format->writer) {
        return Unavailable(ctx, format->writerName, ids::kMsgWriterUnavailable, request.path);
    }
    return format->writer(request, ctx);
}

}  // namespace tervane
