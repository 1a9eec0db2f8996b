// tervane-convert: Output To for scripts. It converts one scan file into another, or many into a
// folder, through the same run as the Output To command, without a host, a part program or a
// window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "CommandDialogue.h"
#include "FormatTable.h"
#include "Help.h"
#include "HostInterfaces.h"
#include "Leftovers.h"
#include "OutputToRun.h"
#include "PathBytes.h"
#include "Pieces.h"
#include "PointSet.h"
#include "RaisedError.h"
#include "Receipt.h"
#include "StringRes.h"

using namespace tervane;

namespace {

enum Exit : int {
    kExitOk = 0,        // every file converted
    kExitFailed = 1,    // a file could not be read or written; each is named on stderr
    kExitBadInput = 2,  // bad arguments
};

const char* kUsage = R"(Usage:
  tervane-convert [options] INPUT OUTPUT
  tervane-convert [options] --to FORMAT INPUT... FOLDER
  tervane-convert [options] --to FORMAT INPUT -

Converts scan files between the formats of the Tervane scan-data commands, as the Output To
command does: the same files, byte for byte, without a host, a part program or a window.
The formats follow from the files' extensions: csv, cdl, dxf, igs, iges, nc, ncc, trg, dat,
ply, stp, step.

With --to, each INPUT becomes FOLDER/NAME.FORMAT, NAME being the input's name without its
extension, or goes to standard output when the output is "-". An INPUT "-" is read from
standard input (at most 16 GiB), in the format --from names. "--" ends the options.

Options:
  --inches, --mm         the units to work in (default millimetres): an input that does not
                         record its units is read in them, and the output is written in them
  --probe-diameter D     the probe diameter an IQ-ASCII output records half of (default 2)
  --to FORMAT            the output format, by its extension (ply, stp ...)
  --from FORMAT          the format of standard input
  --receipt FILE         write what each conversion did as JSON to FILE ("-": standard
                         output): points read and written, units, bounding box, and the
                         largest change the written numbers made
  --help                 show this text
  --version              show the version

A box over 50 m or under 1 micrometre across is warned of on standard error: the units the
input was read in may be wrong.

Exit status: 0 when every file was converted, 1 when one could not be (each is named on
standard error), 2 for bad arguments, 128 + the signal after SIGINT, SIGTERM or SIGHUP
(nothing of the run is left behind). A progress bar shows on standard error when it is a
terminal.
)";

int BadArguments(const QString& message) {
    std::fprintf(stderr, "tervane-convert: %s\nTry \"tervane-convert --help\".\n",
                 qPrintable(message));
    return kExitBadInput;
}

// The run's reports on standard error, and a progress bar where that is a terminal.
class ConsoleUi : public FileUi {
public:
    explicit ConsoleUi(bool bar) : bar_(bar) {}
    std::string Text(int id) override { return GetResString(id).toStdString(); }
    void ShowStatus(const std::string& line) override { label_ = line; }
    void SetStatusCaption(const std::string&) override {}
    void SetProgress(int percent) override {
        if (!bar_) {
            return;
        }
        constexpr int kWidth = 30;
        const int filled = std::clamp(percent, 0, 100) * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), percent);
        std::fflush(stderr);
        shown_ = true;
    }
    void Serve() override {}
    void DestroyStatus() override { EndLine(); }
    void HideStatus() override { EndLine(); }
    void ShowError(const std::string& operation, const std::string& message) override {
        EndLine();
        std::fprintf(stderr, "tervane-convert: %s: %s\n", operation.c_str(), message.c_str());
        ++errors;
    }
    // Ends the bar's line, so that what follows starts on a line of its own.
    void EndLine() {
        if (shown_) {
            std::fputc('\n', stderr);
            shown_ = false;
        }
    }
    int errors = 0;

private:
    bool bar_;
    bool shown_ = false;
    std::string label_;
};

// The run's questions answered from the command line; its messages on standard error.
class ConsoleDialogue : public CommandDialogue {
public:
    // `subject` names the conversion in each message ("a.csv -> a.ply").
    ConsoleDialogue(bool inches, double probeDiameter, ConsoleUi& ui, const QString& subject)
        : inches_(inches), probeDiameter_(probeDiameter), ui_(ui), subject_(subject) {}
    bool HostInches() override { return inches_; }
    double ProbeDiameter() override { return probeDiameter_; }
    void AskUnits(bool& fileInches, const QString&) override { fileInches = inches_; }
    void Message(const QString& text, int, const QString& title) override {
        ui_.EndLine();
        std::fprintf(stderr, "tervane-convert: %s: %s%s\n", qPrintable(subject_),
                     title.isEmpty() ? "" : qPrintable(title + QStringLiteral(": ")),
                     qPrintable(text));
        ++ui_.errors;
    }
    bool SendCommand(const QString&) override { return false; }
    void CancelCommand() override {}
    void SaveInstruction(const QString&) override {}
    bool Gone() override { return false; }

private:
    bool inches_;
    double probeDiameter_;
    ConsoleUi& ui_;
    QString subject_;
};

struct Options {
    bool inches = false;
    double probeDiameter = 2;
    QString to;                      // an extension, or empty
    QString from;                    // an extension, or empty
    std::optional<QString> receipt;  // the JSON file of the receipts, "-" for standard output
};

// One conversion, in absolute paths once checked; `shown` names it in messages.
struct Job {
    QString input, output, shown;
    bool toStdout = false;  // the output is a file of the scratch folder, copied out
};

// Converts as the instruction "AG Tervane.OutputTo INPUT,OUTPUT" would: true when it did, else
// the reasons are on standard error. A conversion that wrote leaves its receipt in `receipt`,
// and says on standard error when its box makes the units doubtful.
bool Convert(const Job& job, const Options& options, std::optional<Receipt>& receipt) {
    const QString& input = job.input;
    const QString& output = job.output;
    ScanPointSet points;
    ConsoleUi ui(::isatty(STDERR_FILENO) == 1);
    ConsoleDialogue dialogue(options.inches, options.probeDiameter, ui, job.shown);
    OutputToRun run(dialogue, FileContext{points, ui});
    run.LoadTexts();
    // The command line the host would hand Output To: the working units for an input that
    // records none of its own.
    const FileFormat* format = FormatOfPath(PathBytes(input));
    const bool switched = format && !StatesUnits(*format, PathBytes(input), {});
    const QString commandLine =
        input +
        (switched ? (options.inches ? QStringLiteral(" /I") : QStringLiteral(" /M")) : QString()) +
        u',' + output;
    if (run.FromCommandLine(commandLine) != CommandRun::Mode::Playback) {
        return false;
    }
    if (run.Check({input, output})) {
        return false;
    }
    run.ShowStatus(true);
    const Outcome outcome = run.Run(false);
    ui.EndLine();
    receipt = run.LastReceipt();
    if (receipt && receipt->output.isEmpty()) {
        receipt.reset();  // nothing written
    }
    if (receipt && receipt->UnitsSuspect()) {
        const QString text = ReceiptText(*receipt);
        std::fprintf(stderr, "tervane-convert: %s: warning: %s\n", qPrintable(job.shown),
                     qPrintable(text.mid(text.lastIndexOf(u'\n') + 1)));
    }
    return outcome.kind == Outcome::Kind::Done && ui.errors == 0;
}

// A known format's extension, as given or as its label names it ("PLY", "step").
QString FormatExtension(const QString& name) {
    const std::string lower = name.toLower().toStdString();
    return FindFormat(lower) ? QString::fromStdString(lower) : QString();
}

// `path` in the working folder, its bytes kept (QFileInfo would pass them through the locale).
QString AbsolutePath(const QString& path) {
    if (path.startsWith(u'/')) {
        return QDir::cleanPath(path);
    }
    char* here = ::getcwd(nullptr, 0);
    const QString folder = here ? PathText(here) : QString();
    std::free(here);
    return QDir::cleanPath(folder + u'/' + path);
}

// Whether `path` names a folder, by the bytes the system gave.
bool IsFolder(const QString& path) {
    struct stat st {};
    return ::stat(PathBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Standard input is kept in a file for the readers, up to this size: a stream without end
// must not fill the disk.
constexpr uint64_t kLargestSpool = uint64_t{16} << 30;

// Copies `from` into `to`, at most `most` bytes: "" when it did, else why not.
QString CopyStream(FILE* from, FILE* to, uint64_t most = UINT64_MAX) {
    char buffer[1 << 16];
    uint64_t total = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) {
        total += n;
        if (total > most) {
            return QStringLiteral("it holds more than %1 GiB; convert a file instead")
                .arg(most >> 30);
        }
        if (std::fwrite(buffer, 1, n, to) != n) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (std::ferror(from) || std::fflush(to) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

// Copies standard input into the file `path` (intoFile), or the file into standard output:
// "" when it did, else why not.
QString CopyWithFile(const QString& path, bool intoFile) {
    FILE* file = std::fopen(PathBytes(path).c_str(), intoFile ? "wb" : "rb");
    if (!file) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    QString why = intoFile ? CopyStream(stdin, file, kLargestSpool) : CopyStream(file, stdout);
    if (std::fclose(file) != 0 && why.isEmpty()) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    return why;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tervane-convert"));
    Options options;
    QStringList positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = PathText(argv[i]);
        if (optionsEnded) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;  // what follows are names, "-o.ply" too
            continue;
        }
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return PathText(argv[++i]);
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("tervane-convert %s\n", TERVANE_VERSION);
            return kExitOk;
        }
        if (arg == QLatin1String("--inches") || arg == QLatin1String("--mm")) {
            options.inches = arg == QLatin1String("--inches");
        } else if (arg == QLatin1String("--probe-diameter")) {
            bool ok = false;
            const std::optional<QString> text = value();
            options.probeDiameter = text ? text->toDouble(&ok) : 0;
            if (!ok || !std::isfinite(options.probeDiameter) || options.probeDiameter < 0) {
                return BadArguments(QStringLiteral("--probe-diameter needs a number of 0 or more"));
            }
        } else if (arg == QLatin1String("--to") || arg == QLatin1String("--from")) {
            const std::optional<QString> text = value();
            const QString extension = text ? FormatExtension(*text) : QString();
            if (extension.isEmpty()) {
                return BadArguments(
                    QStringLiteral("%1 needs a format: csv, cdl, dxf, igs, iges, nc, ncc, trg, "
                                   "dat, ply, stp or step")
                        .arg(arg));
            }
            (arg == QLatin1String("--to") ? options.to : options.from) = extension;
        } else if (arg == QLatin1String("--receipt")) {
            options.receipt = value();
            if (!options.receipt || options.receipt->isEmpty()) {
                return BadArguments(QStringLiteral("--receipt needs a file"));
            }
        } else if (arg.startsWith(QLatin1String("--")) ||
                   (arg.startsWith(u'-') && arg != QLatin1String("-"))) {
            return BadArguments(QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() < 2) {
        return BadArguments(QStringLiteral("expected an input and an output"));
    }
    const QString target = positional.takeLast();
    const QStringList inputs = positional;

    SetWorkThreads(WorkThreadsWanted());
    // The texts of the messages, in the settings' language (English without settings).
    ResetStrings();
    try {
        int32_t language = 0;
        SetLanguage(language);
    } catch (const RaisedError&) {
        int32_t english = 1033;
        SetLanguage(english);
    }

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "tervane-convert: no temporary folder: %s\n",
                     qPrintable(scratch.errorString()));
        return kExitFailed;
    }
    QList<Job> jobs;
    const bool toStdout = target == QLatin1String("-");
    if (toStdout && options.receipt == QLatin1String("-")) {
        return BadArguments(
            QStringLiteral("the output and the receipt cannot both go to "
                           "standard output"));
    }
    if (options.to.isEmpty()) {
        if (inputs.size() != 1 || toStdout || IsFolder(target)) {
            return BadArguments(
                QStringLiteral("several inputs, a folder or standard output need --to FORMAT"));
        }
        jobs.append({inputs[0], target, {}});
    } else if (toStdout) {
        if (inputs.size() != 1) {
            return BadArguments(QStringLiteral("standard output takes one input"));
        }
        // Written in the temporary folder under a name a file may record, then copied out.
        jobs.append({inputs[0],
                     QDir(scratch.path()).filePath(QStringLiteral("stdout.") + options.to),
                     {},
                     true});
    } else {
        if (!IsFolder(target)) {
            return BadArguments(QStringLiteral("%1 is not a folder").arg(target));
        }
        for (const QString& input : inputs) {
            const QString name = input == QLatin1String("-") ? QStringLiteral("stdin")
                                                             : QFileInfo(input).completeBaseName();
            jobs.append({input, QDir(target).filePath(name + u'.' + options.to), {}});
        }
    }
    if (inputs.count(QStringLiteral("-")) > 1) {
        return BadArguments(QStringLiteral("standard input can be read once"));
    }
    for (Job& job : jobs) {
        job.shown = job.input + QStringLiteral(" -> ") +
                    (toStdout ? QStringLiteral("standard output") : job.output);
        job.output = AbsolutePath(job.output);
        if (job.input != QLatin1String("-")) {
            job.input = AbsolutePath(job.input);
        } else if (options.from.isEmpty()) {
            return BadArguments(QStringLiteral("standard input needs --from FORMAT"));
        }
    }
    // Nothing is written before the names are known to be apart: a batch whose outputs
    // collide would keep the last input's points only, a receipt on an input would replace
    // the scan.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        for (qsizetype j = 0; j < jobs.size(); ++j) {
            if (j > i && SameFile(jobs[i].output, jobs[j].output)) {
                return BadArguments(QStringLiteral("%1 and %2 would both be written to %3")
                                        .arg(inputs[i], inputs[j], jobs[i].output));
            }
            if (jobs[j].input != QLatin1String("-") && SameFile(jobs[i].output, jobs[j].input) &&
                i != j) {
                return BadArguments(QStringLiteral("%1 would be replaced by the output of %2")
                                        .arg(inputs[j], inputs[i]));
            }
        }
        if (options.receipt && *options.receipt != QLatin1String("-")) {
            for (const QString& file : {jobs[i].input, jobs[i].output}) {
                if (file != QLatin1String("-") && SameFile(*options.receipt, file)) {
                    return BadArguments(
                        QStringLiteral("the receipt %1 would replace %2, a file of this run")
                            .arg(*options.receipt, file));
                }
            }
        }
    }
    // Readers take regular files: standard input is kept in one first.
    Leftover scratchLeft(PathBytes(scratch.path()));
    Leftover spoolLeft;
    Leftover stdoutLeft;
    for (Job& job : jobs) {
        if (job.toStdout) {
            stdoutLeft = Leftover(PathBytes(job.output));
        }
        if (job.input != QLatin1String("-")) {
            continue;
        }
        job.input = QDir(scratch.path()).filePath(QStringLiteral("stdin.") + options.from);
        spoolLeft = Leftover(PathBytes(job.input));
        if (const QString why = CopyWithFile(job.input, true); !why.isEmpty()) {
            std::fprintf(stderr, "tervane-convert: cannot read standard input: %s\n",
                         qPrintable(why));
            return kExitFailed;
        }
    }

    int failed = 0;
    QJsonArray receipts;
    for (const Job& job : jobs) {
        std::optional<Receipt> receipt;
        failed += Convert(job, options, receipt) ? 0 : 1;
        if (receipt) {
            // Standard input and output by their own name, not the temporary files'.
            if (job.toStdout) {
                receipt->output = QStringLiteral("-");
            }
            for (ReceiptSource& source : receipt->sources) {
                if (source.file.startsWith(scratch.path() + u'/')) {
                    source.file = QStringLiteral("-");
                }
            }
            receipts.append(ReceiptObject(*receipt));
        }
    }
    if (toStdout && failed == 0) {
        if (!CopyWithFile(jobs[0].output, false).isEmpty()) {
            std::fprintf(stderr, "tervane-convert: cannot write standard output\n");
            return kExitFailed;
        }
    }
    if (options.receipt) {
        const QByteArray json = QJsonDocument(receipts).toJson();
        const bool toOut = *options.receipt == QLatin1String("-");
        const QString why = toOut ? (std::fwrite(json.constData(), 1, json.size(), stdout) ==
                                                 static_cast<size_t>(json.size()) &&
                                             std::fflush(stdout) == 0
                                         ? QString()
                                         : QStringLiteral("standard output"))
                                  : WriteReceiptFile(*options.receipt, json, {});
        if (!why.isEmpty()) {
            std::fprintf(stderr, "tervane-convert: cannot write the receipt to %s: %s\n",
                         qPrintable(*options.receipt), qPrintable(why));
            return kExitFailed;
        }
    }
    return failed == 0 ? kExitOk : kExitFailed;
}
