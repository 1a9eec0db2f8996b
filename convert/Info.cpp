/*
 * Answers --info and --list-formats and checks whether a pair of files can be converted at all.
 * For --info, each name first passes FormatsProblem; then Inspect reads the file through
 * OutputToRun without writing, and the receipt of that read becomes text lines or a JSON object. A
 * file that fails is reported and counted, and the loop goes on with the next one. ListFormats
 * builds its table from the format table alone and opens no file.
 */
#include "Info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Console.h"
#include "FormatTable.h"
#include "OutputToRun.h"
#include "PathBytes.h"
#include "PointSet.h"
#include "Receipt.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// Takes UTF-8, with the length passed because the view need not end in a NUL.
QString Latin(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The shortest text that reads back as the same double, so 0.1 shows as 0.1 and no digit is lost.
QString Number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Triple(const std::array<double, 3>& values) {
    return QStringLiteral("(%1, %2, %3)")
        .arg(Number(values[0]), Number(values[1]), Number(values[2]));
}

// The significant digits of the shortest text that reads back as `value`.
int SignificantDigits(double value) {
    char text[64];
    // The sign is dropped first. to_chars without a precision gives the shortest exact text, in
    // fixed or exponent form, which fits easily in 64 characters.
    const auto end = std::to_chars(text, text + sizeof text, std::fabs(value)).ptr;
    int digits = 0;
    int zerosAfter = 0;  // trailing zeros of the integer part count only once a digit follows
    bool started = false;
    // Stops at the exponent, whose digits only place the number: "1e+20" counts one digit.
    for (const char* c = text; c < end && *c != 'e'; ++c) {
        if (*c < '0' || *c > '9') {
            continue;
        }
        // Leading zeros do not count: 0.0125 has three digits.
        if (*c == '0' && !started) {
            continue;
        }
        started = true;
        ++digits;
        zerosAfter = *c == '0' ? zerosAfter + 1 : 0;
    }
    // "1200" holds two digits that count; the zeros only place them.
    const bool integer = std::find(text, end, '.') == end;
    // 1200 gives 4 - 2 = 2, while 120.5 keeps all 4 because it has a point. Zero has counted
    // nothing by now and is reported as 1.
    return std::max(integer ? digits - zerosAfter : digits, 1);
}

// The coordinate of the box farthest from zero, with its sign.
double LargestCoordinate(const PointBox& box) {
    double largest = 0;
    for (size_t i = 0; i < 3; ++i) {
        for (const double v : {box.min[i], box.max[i]}) {
            // Only a strictly larger size replaces the value, so of -5 and 5 the one met first
            // stays. A box from (-120.5, 0, 0) to (80, 40, 3) gives -120.5.
            largest = std::fabs(v) > std::fabs(largest) ? v : largest;
        }
    }
    return largest;
}

QString UnitsText(double millimetres) {
    return QString::fromStdString(UnitSymbol(millimetres));
}

// Needs at least one source in the receipt; Info makes sure of it before calling.
QStringList InfoLines(const Receipt& receipt, const Options& options) {
    const ReceiptSource& source = receipt.sources.front();
    const QString yes = GetResString(ids::kInfoYes);
    const QString no = GetResString(ids::kInfoNo);
    // Units that the file does not state are shown together with where they came from: the option
    // that set them, or the word for the default.
    QStringList lines{
        FormatResString(ids::kInfoFormat, {source.format}),
        FormatResString(ids::kInfoPoints, {QString::number(source.points)}),
        FormatResString(ids::kInfoDirections, {source.directions ? yes : no}),
        source.stated
            ? FormatResString(ids::kInfoUnitsStated, {UnitsText(source.millimetres)})
            : FormatResString(ids::kInfoUnitsAssumed, {UnitsText(source.millimetres),
                                                       options.inputUnitsFrom.isEmpty()
                                                           ? GetResString(ids::kInfoUnitsDefault)
                                                           : options.inputUnitsFrom})};
    const QString boxUnits = receipt.inches ? QStringLiteral("in") : QStringLiteral("mm");
    // Without a box, a single line says so in place of the box and its largest coordinate.
    if (const auto& box = receipt.summary.box) {
        std::array<double, 3> size{};
        for (size_t i = 0; i < 3; ++i) {
            size[i] = box->max[i] - box->min[i];
        }
        const double largest = LargestCoordinate(*box);
        lines << FormatResString(ids::kInfoBox,
                                 {boxUnits, Triple(box->min), Triple(box->max), Triple(size)})
              << FormatResString(ids::kInfoLargest, {Number(largest), boxUnits,
                                                     QString::number(SignificantDigits(largest))});
    } else {
        lines << GetResString(ids::kInfoNoBox);
    }
    // What the read left out is mentioned only when there was something to leave out.
    if (source.constructionPoints > 0) {
        lines << FormatResString(ids::kReceiptConstructionLeftOut,
                                 {QString::number(source.constructionPoints), source.file});
    }
    if (!source.columnsLeftOut.isEmpty()) {
        lines << FormatResString(ids::kReceiptColumnsLeftOut,
                                 {source.columnsLeftOut.join(QStringLiteral(", ")), source.file});
    }
    return lines;
}

// Starts from the first source of the receipt's own JSON, so the two outputs share their field
// names, and adds what --info tells beyond it.
QJsonObject InfoObject(const Receipt& receipt, const Options& options) {
    const QJsonObject whole = ReceiptObject(receipt);
    QJsonObject object = whole[QStringLiteral("sources")].toArray()[0].toObject();
    // null when the file states its units, an empty text when the default was assumed, else the
    // name of the option.
    object.insert(QStringLiteral("unitsAssumedFrom"), receipt.sources.front().stated
                                                          ? QJsonValue()
                                                          : QJsonValue(options.inputUnitsFrom));
    object.insert(QStringLiteral("boxUnits"),
                  receipt.inches ? QStringLiteral("in") : QStringLiteral("mm"));
    object.insert(QStringLiteral("boundingBox"), whole[QStringLiteral("boundingBox")]);
    // The two keys for the largest coordinate are present only when there is a box.
    if (const auto& box = receipt.summary.box) {
        const double largest = LargestCoordinate(*box);
        object.insert(QStringLiteral("largestCoordinate"), largest);
        object.insert(QStringLiteral("largestCoordinateDigits"), SignificantDigits(largest));
    }
    return object;
}

// One file's receipt of a read that writes nothing; the errors' lines in `errors`.
std::optional<Receipt> Inspect(const QString& path, const QString& shown, const Options& options,
                               QStringList& errors) {
    ScanPointSet points;
    // The progress bar is drawn only when standard error is a terminal, so a redirected log stays
    // free of it.
    const bool bar = ::isatty(STDERR_FILENO) == 1;
    // The output name is empty because nothing is written.
    ConsoleUi ui(bar, shown, QString());
    ConsoleDialogue dialogue(options.outputInches, options.probeDiameter, ui, shown);
    OutputToRun run(dialogue, FileContext{points, ui});
    // The texts, the input and its units are all set before Inspect() starts the read.
    run.LoadTexts();
    run.InputFile = path;
    run.FileInches = options.inputInches;
    run.ShowStatus(bar);
    const Outcome outcome = run.Inspect();
    ui.EndLine();
    // Handed over on success and failure alike, since Info puts these lines into the JSON of a
    // failed file.
    errors = ui.errors;
    // Both tests are needed: a run that ends as Done still counts as failed when it reported an
    // error on the way.
    if (outcome.kind != Outcome::Kind::Done || !ui.errors.isEmpty()) {
        return std::nullopt;
    }
    return run.LastReceipt();
}

// How exactly a format writes its numbers, for the last column of the list; "-" for one that is
// not written.
QString NumbersText(const FileFormat& format) {
    if (!IsWritten(format)) {
        return QStringLiteral("-");
    }
    switch (format.written.kind) {
        case WrittenNumbers::Kind::Exact:
            return GetResString(ids::kFormatsExact);
        case WrittenNumbers::Kind::Significant:
            return FormatResString(ids::kFormatsSignificant,
                                   {QString::number(format.written.digits)});
        case WrittenNumbers::Kind::Decimals:
            return FormatResString(ids::kFormatsDecimals, {QString::number(format.written.digits)});
    }
    // Reached only by a kind outside the three above.
    return QString();
}

}  // namespace

// Gives the first obstacle as a message, or an empty text. The input is checked before the output,
// and a name without an extension gets a different message from one whose extension is not
// supported.
QString FormatsProblem(const QString& input, const QString& output) {
    const QString inputExtension = QString::fromStdString(FileExtension(PathBytes(input)));
    const FileFormat* in = FormatOfPath(PathBytes(input));
    if (!in || !IsRead(*in)) {
        return inputExtension.isEmpty()
                   ? FormatResString(ids::kConvertNoExtensionRead, {input, ReadExtensions()})
                   : FormatResString(ids::kConvertNotRead,
                                     {input, inputExtension, ReadExtensions()});
    }
    // Info passes no output, so for it the check ends here.
    if (output.isEmpty()) {
        return QString();
    }
    const QString outputExtension = QString::fromStdString(FileExtension(PathBytes(output)));
    const FileFormat* out = FormatOfPath(PathBytes(output));
    if (!out || !IsWritten(*out)) {
        return outputExtension.isEmpty()
                   ? FormatResString(ids::kConvertNoExtensionWrite, {output, WrittenExtensions()})
                   : FormatResString(ids::kConvertNotWritten,
                                     {output, outputExtension, WrittenExtensions()});
    }
    // Being readable and writable one by one is not enough: the output format must also accept
    // what this input format supplies.
    if (!CanWrite(*in, *out)) {
        return FormatResString(ids::kConvertCannotWriteFrom, {Latin(out->label), Latin(in->label)});
    }
    return QString();
}

int ListFormats() {
    // The titles come from one text, cut at "|". It needs a title for each of the six cells below,
    // because the widths are counted from this row and then looked up by cell.
    QList<QStringList> rows{GetResString(ids::kFormatsColumns).split(u'|')};
    const QString yes = GetResString(ids::kInfoYes);
    const QString no = GetResString(ids::kInfoNo);
    for (const FileFormat* format : Formats()) {
        // A format that always states its units wins over one that holds them only in some files.
        const int units = format->statesUnits   ? ids::kFormatsUnitsRecorded
                          : format->unitsInFile ? ids::kFormatsUnitsSome
                                                : ids::kFormatsUnitsAssumed;
        rows << QStringList{Latin(format->label),       ExtensionsOf(*format).join(u','),
                            IsRead(*format) ? yes : no, IsWritten(*format) ? yes : no,
                            GetResString(units),        NumbersText(*format)};
    }
    QList<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Cells are padded to the widest in their column plus two blanks; the last cell is
            // left as it is, which avoids trailing blanks.
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        }
        Print(line);
    }
    return kExitOk;
}

int Info(const Options& options) {
    if (options.names.isEmpty()) {
        return BadArguments(GetResString(ids::kConvertInputAndOutput));
    }
    int failed = 0;
    QJsonArray objects;
    bool first = true;
    for (const QString& name : options.names) {
        const QString path = AbsolutePath(name);
        QStringList errors;
        std::optional<Receipt> receipt;
        // The name is checked as typed, so the message shows what the user wrote, while the
        // absolute path is used for reading and in the JSON of a failure.
        if (const QString why = FormatsProblem(name, QString()); !why.isEmpty()) {
            Say(why);
            errors << why;
        } else {
            receipt = Inspect(path, name, options, errors);
        }
        // An empty source list counts as a failure too, because InfoObject and InfoLines use the
        // first source unchecked.
        if (!receipt || receipt->sources.isEmpty()) {
            ++failed;
            objects.append(QJsonObject{{QStringLiteral("file"), path},
                                       {QStringLiteral("error"), errors.join(u'\n')}});
            continue;
        }
        objects.append(InfoObject(*receipt, options));
        // With --receipt the text is left out, so "--receipt -" puts nothing but JSON on standard
        // output.
        if (!options.receipt) {
            // The blank line goes between two printed files; one that failed does not cause any.
            if (!first) {
                Print(QString());
            }
            first = false;
            Print(name);
            for (const QString& line : InfoLines(*receipt, options)) {
                Print(QStringLiteral("  ") + line);
            }
        }
    }
    // Written even when some files failed, as their errors are part of the array.
    if (options.receipt) {
        if (const int status = WriteReceipts(*options.receipt, objects); status != kExitOk) {
            return status;
        }
    }
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace tervane
