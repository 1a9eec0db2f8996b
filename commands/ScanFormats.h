// The formats as the command windows offer them, all made from the format table: the scan
// files that Merge and Import take and Output To reads, and Output To's choice of outputs.
#pragma once

#include <QString>
#include <QStringList>

#include "FileFormat.h"

namespace tervane {

// The format of `path`'s extension when it is a scan file's, else nullptr.
const FileFormat* ScanFormatOf(const QString& path);

// The file dialog filter of the scan files: "CSV (*.csv)|*.csv|…|NC/NCC (*.nc;*.ncc)|…".
QString ScanFormatFilter();
// Their names, for a message that lists them: "CSV, CADKey CADL, …".
QString ScanFormatNames();

// Output To's list of outputs, one entry an extension: its texts, the extension each picks,
// and the line of help on its format.
struct OutputChoice {
    QString text;       // "AutoCAD DXF (*.dxf)"
    QString extension;  // "dxf"
    int helpText;
};
QList<OutputChoice> OutputChoices();
// The file dialog filter of those entries, in the same order.
QString OutputFilter();

// The filter entry (from 1) of `filter` that holds `path`'s extension, or 0.
int FilterIndexOfPath(const QString& filter, const QString& path);

}  // namespace tervane
