/*
 * Turns the typed command line into checked Options, or into the exit status of a run that is
 * already over. ParseArguments works in stages: it looks for --language by itself, makes that
 * language current, lets QCommandLineParser split names and values, answers --help and --version,
 * and hands the rest to TakeValues. The functions that take values give back a message, empty when
 * nothing is wrong, and ParseArguments prints it through BadArguments. The format tests and path
 * functions near the end also serve --info and the format list.
 */
#include "Arguments.h"

#include <QCommandLineParser>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Console.h"
#include "FormatTable.h"
#include "PathBytes.h"
#include "RaisedError.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

// %1 is filled in by QString::arg when --help prints the text, so another percent sign followed by
// a digit would be taken for a place marker too. The text is read as Latin-1 and should stay plain
// ASCII.
const char* kUsage = R"(Usage:
  tervane-convert [options] INPUT OUTPUT
  tervane-convert [options] --to FORMAT INPUT... FOLDER
  tervane-convert [options] --to FORMAT INPUT -
  tervane-convert [options] --info FILE...
  tervane-convert --list-formats

Converts scan files between the formats of the Tervane scan-data commands, as the Output To
command does: the same files, byte for byte, without a host, a part program or a window.
The formats follow from the files' extensions: %1.

With --to, each INPUT becomes FOLDER/NAME.FORMAT, NAME being the input's name without its
extension, or goes to standard output when the output is "-". An INPUT "-" is read from
standard input (at most 16 GiB), in the format --from names. "--" ends the options, so that
a name may start with "-".

Options:
  --input-units mm|in    the units of an input that does not record its own (default mm);
                         a file that records them is read in them
  --output-units mm|in   the units the output is written in (default mm)
  --inches, --mm         both at once
  --probe-diameter D     the probe diameter an IQ-ASCII output records half of (default 2)
  --to FORMAT            the output format, by its extension (ply, stp ...)
  --from FORMAT          the format of standard input
  --receipt FILE         write what each conversion did as JSON to FILE ("-": standard
                         output): points read and written, units, bounding box, and the
                         largest change the written numbers made; a failed one with its error
  --info                 tell what each FILE holds (format, points, directions, units, box,
                         the digits of the largest coordinate) and write nothing; with
                         --receipt, as JSON
  --list-formats         list every format: its extensions, whether it is read and written,
                         whether its files record their units, and how it writes numbers
  --language N           the messages' language: 1033 English, 1031 German (default: the
                         settings' DefaultLanguage, else the locale's, from LANG)
  --help                 show this text
  --version              show the version

A box over 50 m or under 1 micrometre across is warned of on standard error: the units the
input was read in may be wrong. An input without points is warned of too.

Exit status: 0 when every file was converted, 1 when one could not be (each is named on
standard error), 2 for bad arguments, 128 + the signal after SIGINT, SIGTERM or SIGHUP
(nothing of the run is left behind). A progress line shows on standard error when it is a
terminal.
)";

// Keeps the order of Formats(), with a format's aliases straight after its own extensions. A
// format that `take` refuses adds nothing.
QString Extensions(bool (*take)(const FileFormat&)) {
    QStringList names;
    for (const FileFormat* format : Formats()) {
        if (take(*format)) {
            names << ExtensionsOf(*format);
        }
    }
    return names.join(QStringLiteral(", "));
}

// For the --help text, which names a format once even when it is both read and written.
bool Any(const FileFormat& format) {
    return IsRead(format) || IsWritten(format);
}

// The language named by --language, before the options are parsed: the parser's own messages
// are in it too. Nothing when none is named; throws the bad value's message.
std::optional<int32_t> LanguageArgument(int argc, char** argv) {
    // A repeated option overwrites this, so the last one counts; a bad value throws at once, even
    // when a good one follows.
    std::optional<int32_t> language;
    for (int i = 1; i < argc; ++i) {
        const QString arg = PathText(argv[i]);
        QString value;
        // What follows "--" is a name, even when it is spelled like the option.
        if (arg == QLatin1String("--")) {
            break;
        }
        // Steps over the value as well. When --language is the last argument nothing is taken
        // here, and the parser reports the missing value later.
        if (arg == QLatin1String("--language") && i + 1 < argc) {
            value = PathText(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--language="))) {
            // 11 is the length of "--language=", so "--language=1031" leaves "1031".
            value = arg.mid(11);
        } else {
            continue;
        }
        bool ok = false;
        language = value.trimmed().toInt(&ok);
        // 0 cannot be asked for, because UseLanguage passes 0 on when no language was chosen.
        if (!ok || *language == 0) {
            throw FormatResString(ids::kConvertLanguageValue, {value});
        }
    }
    return language;
}

// The settings' language, else the locale's: a settings file that cannot say must not keep
// the messages from being read.
void UseLanguage(std::optional<int32_t> chosen) {
    ResetStrings();
    // 0 means no choice on the command line and leaves the decision to SetLanguage.
    int32_t language = chosen.value_or(0);
    try {
        SetLanguage(language);
    } catch (const RaisedError&) {
        // Reached as well when SetLanguage raises an error for a number given with --language: the
        // messages then follow the locale and the run goes on.
        language = LocaleLanguage();
        SetLanguage(language);
    }
}

// The units options, in the order given: each sets the input's units, the output's, or both;
// two that disagree about one of them are refused.
class UnitsChoice {
public:
    // "" when taken, else the message.
    QString Take(const QString& option, const QString& value, bool input, bool output) {
        // Case and surrounding blanks do not matter: " IN " is taken as "in".
        const QString unit = value.trimmed().toLower();
        if (unit != QLatin1String("mm") && unit != QLatin1String("in")) {
            return FormatResString(ids::kConvertUnitsValue, {option, value});
        }
        const bool inches = unit == QLatin1String("in");
        // --inches and --mm pass both flags and set both sides; --input-units and --output-units
        // set one. A null pointer stands for the side that the option leaves alone.
        for (Side* side : {input ? &input_ : nullptr, output ? &output_ : nullptr}) {
            if (side == nullptr) {
                continue;
            }
            // `from` is empty until an option has set the side, so the default never counts as a
            // contradiction. For example, --inches sets both sides to in; a later --output-units
            // mm finds the output set by --inches and is refused with both options named. Giving
            // the same unit twice is accepted.
            if (!side->from.isEmpty() && side->inches != inches) {
                return FormatResString(
                    side == &input_ ? ids::kConvertInputUnitsContradict
                                    : ids::kConvertOutputUnitsContradict,
                    {side->from, option, side->inches ? QStringLiteral("in") : QStringLiteral("mm"),
                     unit});
            }
            *side = {inches, option};
        }
        return QString();
    }
    // Use the result only when every Take gave an empty text: with "--output-units mm --inches"
    // the input side is already changed when the output side is refused.
    void Into(Options& options) const {
        options.inputInches = input_.inches;
        options.outputInches = output_.inches;
        options.inputUnitsFrom = input_.from;
    }

private:
    // A side that no option has set keeps millimetres and an empty `from`.
    struct Side {
        bool inches = false;
        QString from;  // the option that set it
    };
    Side input_, output_;
};

// Goes through the options in the order typed, which lets the message tell the earlier option from
// the one that contradicts it.
QString TakeUnits(const QCommandLineParser& parser, Options& options) {
    UnitsChoice units;
    QHash<QString, int> seen;
    for (const QString& name : parser.optionNames()) {
        const QString option = QStringLiteral("--") + name;
        QString why;
        if (name == QLatin1String("inches") || name == QLatin1String("mm")) {
            why = units.Take(option, name == QLatin1String("mm") ? name : QStringLiteral("in"),
                             true, true);
        } else if (name == QLatin1String("input-units") || name == QLatin1String("output-units")) {
            // The parser lists a name once for each time it was given and keeps its values in the
            // same order, so the n-th sight of a name takes the n-th value. With "--input-units mm
            // --input-units in" the second round takes index 1, "in", and Take refuses it.
            const QString value = parser.values(name).value(seen[name]++);
            why = units.Take(option, value, name == QLatin1String("input-units"),
                             name == QLatin1String("output-units"));
        }
        if (!why.isEmpty()) {
            return why;
        }
    }
    units.Into(options);
    return QString();
}

// A format option's extension, as given or as its label names it ("PLY", "step").
QString TakeFormat(const QCommandLineParser& parser, const QString& name, QString& why) {
    if (!parser.isSet(name)) {
        return QString();
    }
    const QString value = parser.value(name);
    const std::string lower = value.trimmed().toLower().toStdString();
    const FileFormat* format = FindFormat(lower);
    // --to needs a format that has a writer, --from one that can be read; the message lists the
    // extensions that would do for that option.
    if (!format || !(name == QLatin1String("to") ? IsWritten(*format) : IsRead(*format))) {
        why =
            FormatResString(ids::kConvertUnknownFormat,
                            {QStringLiteral("--") + name, value,
                             name == QLatin1String("to") ? WrittenExtensions() : ReadExtensions()});
        return QString();
    }
    // Gives the user's own spelling in lower case and not the format's first extension: "--to
    // STEP" stays "step".
    return QString::fromStdString(lower);
}

// Stops at the first bad unit, probe diameter or empty receipt name. A bad format is only
// remembered in `why` and returned at the end, after the remaining options have been taken.
QString TakeValues(const QCommandLineParser& parser, Options& options) {
    if (const QString why = TakeUnits(parser, options); !why.isEmpty()) {
        return why;
    }
    if (parser.isSet(QStringLiteral("probe-diameter"))) {
        const QString text = parser.value(QStringLiteral("probe-diameter"));
        bool ok = false;
        options.probeDiameter = text.toDouble(&ok);
        if (!ok || !std::isfinite(options.probeDiameter) || options.probeDiameter < 0) {
            return FormatResString(ids::kConvertNeedsNumber,
                                   {QStringLiteral("--probe-diameter"), text});
        }
    }
    QString why;
    options.to = TakeFormat(parser, QStringLiteral("to"), why);
    // TakeFormat writes `why` only when it refuses, so a good --from leaves the message about --to
    // standing. When both are bad, the message about --from is the one returned.
    options.from = TakeFormat(parser, QStringLiteral("from"), why);
    // `receipt` stays unset without the option; Info relies on that to choose between text and
    // JSON.
    if (parser.isSet(QStringLiteral("receipt"))) {
        options.receipt = parser.value(QStringLiteral("receipt"));
        if (options.receipt->isEmpty()) {
            return GetResString(ids::kConvertReceiptNeedsFile);
        }
    }
    options.info = parser.isSet(QStringLiteral("info"));
    options.listFormats = parser.isSet(QStringLiteral("list-formats"));
    options.names = parser.positionalArguments();
    return why;
}

}  // namespace

// Both are required: the format must call itself readable and a reader must be present.
bool IsRead(const FileFormat& format) {
    return format.Readable() && format.reader != nullptr;
}

bool IsWritten(const FileFormat& format) {
    return format.writer != nullptr;
}

QStringList ExtensionsOf(const FileFormat& format) {
    QStringList names;
    for (const auto& list : {format.extensions, format.aliases}) {
        for (std::string_view name : list) {
            // The length is passed along because a string_view need not end in a NUL.
            names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
    }
    return names;
}

QString ReadExtensions() {
    return Extensions(IsRead);
}

QString WrittenExtensions() {
    return Extensions(IsWritten);
}

// cleanPath works on the text alone: "../b.csv" in /data/a becomes /data/b.csv, and the file need
// not exist yet.
QString AbsolutePath(const QString& path) {
    if (path.startsWith(u'/')) {
        return QDir::cleanPath(path);
    }
    // Given a null buffer, getcwd allocates the text itself, so it has to be freed here; free
    // accepts the null pointer of a failed call.
    char* here = ::getcwd(nullptr, 0);
    const QString folder = here ? PathText(here) : QString();
    std::free(here);
    return QDir::cleanPath(folder + u'/' + path);
}

// stat follows links, so a link to a folder counts as a folder. A name that cannot be examined
// gives false.
bool IsFolder(const QString& path) {
    struct stat st {};
    return ::stat(PathBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int BadArguments(const QString& message) {
    Say(message);
    std::fprintf(stderr, "%s\n", qPrintable(GetResString(ids::kConvertTryHelp)));
    return kExitBadInput;
}

std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
    std::optional<int32_t> language;
    QString languageError;
    try {
        language = LanguageArgument(argc, argv);
    } catch (const QString& why) {
        // Held back until UseLanguage has run, because BadArguments looks up its second line in
        // the current language.
        languageError = why;
    }
    UseLanguage(language);
    if (!languageError.isEmpty()) {
        return BadArguments(languageError);
    }
    QCommandLineParser parser;
    // Naming a value makes the parser demand one; the options made by `flag` take none.
    const auto value = [](const char* name, const char* valueName) {
        return QCommandLineOption(QString::fromLatin1(name), QString(),
                                  QString::fromLatin1(valueName));
    };
    const auto flag = [](QStringList names) { return QCommandLineOption(names); };
    // --language has been read already and is listed only to make the parser accept it and consume
    // its value.
    parser.addOptions({flag({QStringLiteral("h"), QStringLiteral("help")}),
                       flag({QStringLiteral("version")}), flag({QStringLiteral("inches")}),
                       flag({QStringLiteral("mm")}), value("input-units", "UNITS"),
                       value("output-units", "UNITS"), value("probe-diameter", "D"),
                       value("to", "FORMAT"), value("from", "FORMAT"), value("receipt", "FILE"),
                       flag({QStringLiteral("info")}), flag({QStringLiteral("list-formats")}),
                       value("language", "N")});
    // Built from argv through PathText to keep the names' bytes. The program's name stays in as
    // the first entry, which the parser skips.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << PathText(argv[i]);
    }
    // parse() only reports an unknown option or a missing value; process() would print the error
    // and end the program itself.
    if (!parser.parse(arguments)) {
        return BadArguments(parser.errorText());
    }
    // Answered before the values are checked, so --help works next to a bad --to. The test covers
    // -h too, as both names belong to one option.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(QString::fromLatin1(kUsage).arg(Extensions(Any))), stdout);
        return kExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tervane-convert %s\n", TERVANE_VERSION);
        return kExitOk;
    }
    if (const QString why = TakeValues(parser, options); !why.isEmpty()) {
        return BadArguments(why);
    }
    // No status means that the run goes on with `options`.
    return std::nullopt;
}

}  // namespace tervane
