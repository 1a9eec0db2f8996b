// What a run did, told to the operator, the host's log and scripts: the points read from each
// source in which units, the points written or sent, the box they span in the output's units,
// and how far the written numbers moved them.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "PointSummary.h"

namespace tervane {

struct ReceiptSource {
    QString file;
    QString format;
    double millimetres = 1;  // in one of the file's units
    bool stated = false;     // the file records its units; else they were chosen
    int32_t points = 0;
    int64_t constructionPoints = 0;  // left out: points other entities use
    QStringList columnsLeftOut;      // left out: columns no point keeps
    bool directions = false;         // the points came with directions (i, j, k; normals)
};

struct Receipt {
    QString command;  // "OutputTo", "Merge", "Import"
    QList<ReceiptSource> sources;
    QString output;         // the written file; "" when the points went to the host
    QString outputFormat;   // its format, or the host's array ("USER", "INTERNAL")
    bool inches = false;    // the units of the output and of the figures below
    int32_t delivered = 0;  // points written or sent
    PointSummary summary;   // of the points delivered, as their text puts them

    // The box is too large (over 50 m) or too small (under 1 µm, but not a single place) for a
    // measuring machine: the units answer may be wrong.
    bool UnitsSuspect() const;
};

// The receipt in the current language, a line for each finding.
QString ReceiptText(const Receipt& receipt);
// The receipt for scripts: fixed English keys, numbers in full.
QJsonObject ReceiptObject(const Receipt& receipt);
QByteArray ReceiptJson(const Receipt& receipt);

// Whether two paths name one file: the same file where it exists (links followed), else the
// same name in the same folder.
bool SameFile(const QString& a, const QString& b);

// Writes `json` to the receipt file `path`, unless it names one of `runFiles` (the inputs and
// outputs of the run): a regular file or a new one through a temporary file and a rename, a
// device or FIFO that exists (/dev/null, /dev/stdout) written through, never replaced. "" when
// written, else the reason, in the current language.
QString WriteReceiptFile(const QString& path, const QByteArray& json, const QStringList& runFiles);

}  // namespace tervane
