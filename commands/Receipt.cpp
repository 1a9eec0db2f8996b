/*
 * Turns a filled Receipt into lines for the operator or JSON for scripts, and writes such JSON to
 * a file. Both forms draw on the same fields and unit helpers, so they tell the same run; lengths
 * stay in the output's units, and only the plausibility test converts them to millimetres.
 * WriteReceiptFile compares the path with the run's own files before it opens anything, then picks
 * the way to write by what the path names.
 */
#include "Receipt.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "FileErrors.h"
#include "PathBytes.h"
#include "StringRes.h"
#include "TextIds.h"
#include "TextOutput.h"

namespace tervane {
namespace {

constexpr double kLargestMillimetres = 50'000;  // 50 m
constexpr double kSmallestMillimetres = 0.001;  // 1 µm

// Nine significant digits hide binary rounding: 0.1 + 0.2 reads "0.3". Only the text uses this;
// the JSON takes the doubles themselves.
QString Number(double value, int digits = 9) {
    return QString::number(value, 'g', digits);
}

QString Triple(const std::array<double, 3>& v) {
    return u'(' + Number(v[0]) + QStringLiteral(", ") + Number(v[1]) + QStringLiteral(", ") +
           Number(v[2]) + u')';
}

QJsonArray JsonTriple(const std::array<double, 3>& v) {
    return QJsonArray{v[0], v[1], v[2]};
}

std::array<double, 3> Size(const PointBox& box) {
    return {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
}

QString Symbol(double millimetres) {
    return QString::fromStdString(UnitSymbol(millimetres));
}

// Millimetres in one output unit: the factor for converting the box, and what Symbol needs to name
// the unit.
double OutputMillimetres(const Receipt& receipt) {
    return receipt.inches ? 25.4 : 1;
}

// The largest change the written numbers made, as an operator reads it: none where they read
// back exactly, a nanometre's worth as less than that rather than as noise ("5e-14 mm"), else
// two digits.
QString ChangeLine(const PointSummary& summary, bool inches, const QString& units) {
    // Zero means unchanged only when it was measured. A bound of 0 goes on to the next test, which
    // also catches it, so log10 further down never sees 0.
    if (summary.largestChange == 0 && !summary.changeIsBound) {
        return GetResString(ids::kReceiptNoChange);
    }
    // One nanometre in the output's units: 1e-6 mm, or about 3.9e-8 inches.
    const double nanometre = inches ? 1e-6 / 25.4 : 1e-6;
    if (summary.largestChange < nanometre) {
        return FormatResString(ids::kReceiptChangeTiny, {Number(summary.largestChange, 1), units});
    }
    // Two significant digits as a decimal ("0.00005", not "5e-05"), as a caliper is read.
    const double change = summary.largestChange;
    // The exponent of the leading digit sets the decimals: 0.00123 has exponent -3, so 4 decimals
    // give "0.0012". From 10 up the result would be 0 or negative, and max keeps it at 0: 123
    // stays "123".
    const int decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(change))));
    QString text = QString::number(change, 'f', decimals);
    // Zeros are dropped only behind a decimal point, so "10" keeps its own, while "2.0" becomes
    // "2." and then "2".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    return FormatResString(summary.changeIsBound ? ids::kReceiptChangeBound : ids::kReceiptChange,
                           {text, units});
}

}  // namespace

// Judges the box in millimetres whatever the output's units: 3000 across is plausible in
// millimetres, but in inches it is 76,200 mm and over the limit. A box of size 0 is a single place
// and not suspect; without a box there is nothing to judge.
bool Receipt::UnitsSuspect() const {
    if (!summary.box) {
        return false;
    }
    const double across = summary.box->Across() * OutputMillimetres(*this);
    return across > kLargestMillimetres || (across > 0 && across < kSmallestMillimetres);
}

// Lists the sources first, then where the points went, their box, the change in the numbers and
// last any doubt about the units. Lines on things left out appear only when something was.
QString ReceiptText(const Receipt& receipt) {
    QStringList lines;
    for (const ReceiptSource& source : receipt.sources) {
        const QString units =
            FormatResString(source.stated ? ids::kReceiptUnitsStated : ids::kReceiptUnitsChosen,
                            {Symbol(source.millimetres)});
        lines << FormatResString(ids::kReceiptRead,
                                 {QString::number(source.points), source.file, units});
        if (source.constructionPoints > 0) {
            lines << FormatResString(ids::kReceiptConstructionLeftOut,
                                     {QString::number(source.constructionPoints), source.file});
        }
        if (!source.columnsLeftOut.isEmpty()) {
            lines << FormatResString(
                ids::kReceiptColumnsLeftOut,
                {source.columnsLeftOut.join(QStringLiteral(", ")), source.file});
        }
    }
    const QString outputUnits = Symbol(OutputMillimetres(receipt));
    // An empty output name means the points went to the host; the line then gives the number sent
    // and the number summarised, as the two are counted separately.
    if (receipt.output.isEmpty()) {
        lines << FormatResString(ids::kReceiptSent,
                                 {QString::number(receipt.delivered),
                                  QString::number(receipt.summary.count), outputUnits});
    } else {
        lines << FormatResString(ids::kReceiptWritten,
                                 {QString::number(receipt.delivered), receipt.output, outputUnits});
    }
    const PointSummary& summary = receipt.summary;
    // Without a box there are no corners, size or change to report, so the text ends here.
    if (!summary.box) {
        lines << GetResString(ids::kReceiptNoPoints);
        return lines.join(u'\n');
    }
    lines << FormatResString(ids::kReceiptBox,
                             {outputUnits, Triple(summary.box->min), Triple(summary.box->max),
                              Triple(Size(*summary.box))});
    lines << ChangeLine(summary, receipt.inches, outputUnits);
    if (receipt.UnitsSuspect()) {
        lines << FormatResString(ids::kReceiptUnitsSuspect,
                                 {Number(summary.box->Across(), 6), outputUnits});
    }
    return lines.join(u'\n');
}

QJsonObject ReceiptObject(const Receipt& receipt) {
    QJsonArray sources;
    for (const ReceiptSource& source : receipt.sources) {
        // Unlike the text, the JSON keeps zero counts and empty lists, so a script finds the same
        // keys in each source. The cast is needed because int64_t may be a different type from
        // qint64 and would then match no single QJsonValue constructor.
        sources.append(QJsonObject{
            {QStringLiteral("file"), source.file},
            {QStringLiteral("format"), source.format},
            {QStringLiteral("units"), Symbol(source.millimetres)},
            {QStringLiteral("millimetresPerUnit"), source.millimetres},
            {QStringLiteral("unitsStated"), source.stated},
            {QStringLiteral("points"), source.points},
            {QStringLiteral("constructionPointsLeftOut"),
             static_cast<qint64>(source.constructionPoints)},
            {QStringLiteral("columnsLeftOut"), QJsonArray::fromStringList(source.columnsLeftOut)},
            {QStringLiteral("directions"), source.directions}});
    }
    const PointSummary& summary = receipt.summary;
    QJsonObject output{{QStringLiteral("units"), Symbol(OutputMillimetres(receipt))},
                       {QStringLiteral("points"), receipt.delivered}};
    // Scripts can tell the two cases apart by the key: "host" with "pointsRead", or "file" with
    // "format".
    if (receipt.output.isEmpty()) {
        output.insert(QStringLiteral("host"), receipt.outputFormat);
        output.insert(QStringLiteral("pointsRead"), summary.count);
    } else {
        output.insert(QStringLiteral("file"), receipt.output);
        output.insert(QStringLiteral("format"), receipt.outputFormat);
    }
    // A default QJsonValue is null, so "boundingBox" is present even when there were no points.
    QJsonValue box;
    if (summary.box) {
        box = QJsonObject{{QStringLiteral("min"), JsonTriple(summary.box->min)},
                          {QStringLiteral("max"), JsonTriple(summary.box->max)},
                          {QStringLiteral("size"), JsonTriple(Size(*summary.box))}};
    }
    return QJsonObject{{QStringLiteral("command"), receipt.command},
                       {QStringLiteral("sources"), sources},
                       {QStringLiteral("output"), output},
                       {QStringLiteral("boundingBox"), box},
                       {QStringLiteral("largestChange"), summary.largestChange},
                       {QStringLiteral("largestChangeIsBound"), summary.changeIsBound},
                       {QStringLiteral("unitsSuspect"), receipt.UnitsSuspect()}};
}

// UTF-8 bytes in the form WriteReceiptFile takes.
QByteArray ReceiptJson(const Receipt& receipt) {
    return QJsonDocument(ReceiptObject(receipt)).toJson();
}

namespace {

// What names a file: its device and inode where it exists, else its folder's real path and
// its name.
QString FileIdentity(const QString& path) {
    struct stat st {};
    // stat follows links, so a symbolic link and its target, or two hard links, give the same
    // device and inode.
    if (::stat(PathBytes(path).c_str(), &st) == 0) {
        return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
    }
    const QFileInfo info(path);
    // Resolves links in the folder, since the file itself is not there to ask: with /link pointing
    // to /data, "/link/r.json" becomes "/data/r.json". The result is empty when the folder does
    // not exist either, and the absolute path stands in.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

}  // namespace

// An existing file gives "device:inode" and a missing one a path with a slash, so the two kinds
// never compare equal.
bool SameFile(const QString& a, const QString& b) {
    return FileIdentity(a) == FileIdentity(b);
}

QString WriteReceiptFile(const QString& path, const QByteArray& json, const QStringList& runFiles) {
    // Must come before any writing, or the receipt could replace the data just read or written.
    // Empty names are skipped, as a run that sends its points to the host has no output file.
    for (const QString& file : runFiles) {
        if (!file.isEmpty() && SameFile(path, file)) {
            return FormatResString(ids::kReceiptIsRunFile, {file});
        }
    }
    // Follows links too, so a link is treated as what it points to.
    struct stat st {};
    const bool exists = ::stat(PathBytes(path).c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        return GetResString(ids::kReceiptNotAFile);
    }
    // A rename would put a regular file in the place of a device or FIFO, so the bytes go straight
    // into it. Unbuffered makes a failure show in write's own result, and a short write counts as
    // one.
    if (exists && !S_ISREG(st.st_mode)) {
        QFile through(path);
        if (!through.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            through.write(json) != json.size()) {
            return through.errorString();
        }
        return QString();
    }
    // As any output: a full disk or a refused folder leaves the old receipt, never a cut one.
    try {
        TextOutput file(PathBytes(path));
        file.Write(std::string_view(json.constData(), static_cast<size_t>(json.size())));
        // Until this call the path keeps its old content; an exception from any step before it
        // skips the replacement.
        file.Commit();
    } catch (const FileError& e) {
        // System errors carry a number that is put into words; other errors bring their own
        // description.
        return e.system ? SystemErrorWords(e.number) : QString::fromStdString(e.description);
    }
    return QString();
}

}  // namespace tervane
