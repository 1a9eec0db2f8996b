// The converter's command line: options and names as the user typed them, checked, and the
// language its messages take.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tervane {

struct FileFormat;

enum Exit : int {
    kExitOk = 0,        // every file converted
    kExitFailed = 1,    // a file could not be read or written; each is named on stderr
    kExitBadInput = 2,  // bad arguments
};

struct Options {
    bool inputInches = false;   // the input's units, where it records none
    bool outputInches = false;  // the output's units, and those the points are kept in
    // The option that chose the input's units ("--input-units", "--inches"), "" for the
    // default: named where a file's own units win over it.
    QString inputUnitsFrom;
    double probeDiameter = 2;
    QString to;                      // an extension, or empty
    QString from;                    // an extension, or empty
    std::optional<QString> receipt;  // the JSON file of the receipts, "-" for standard output
    bool info = false;
    bool listFormats = false;
    QStringList names;  // the inputs and the output, or the files of --info
};

// Reads the command line into `options`, with every name's bytes kept, after making the
// messages' language current (--language, else the settings', else the locale's). Gives the
// exit status when the program is done already: --help, --version, or bad arguments, reported
// on standard error.
std::optional<int> ParseArguments(int argc, char** argv, Options& options);

// Reports bad arguments: the message, then where to look. Gives kExitBadInput.
int BadArguments(const QString& message);

// Whether this build reads, or writes, files of `format`.
bool IsRead(const FileFormat& format);
bool IsWritten(const FileFormat& format);
// A format's extensions, then its aliases.
QStringList ExtensionsOf(const FileFormat& format);
// The extensions, with their aliases, of the formats that are read or written, in table
// order: "csv, cdl, dxf ...".
QString ReadExtensions();
QString WrittenExtensions();

// A name of the command line in the working folder, its bytes kept (QFileInfo would pass them
// through the locale); whether it names a folder.
QString AbsolutePath(const QString& path);
bool IsFolder(const QString& path);

}  // namespace tervane
