// tervane-convert: Output To for scripts. It converts one scan file into another, or many into a
// folder, through the same run as the Output To command, without a host, a part program or a
// window; it also tells what files hold and which formats it knows.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Arguments.h"
#include "Console.h"
#include "FormatTable.h"
#include "Help.h"
#include "Info.h"
#include "Leftovers.h"
#include "OutputToRun.h"
#include "PathBytes.h"
#include "Pieces.h"
#include "PointSet.h"
#include "Receipt.h"
#include "SettingsCheck.h"
#include "StringRes.h"
#include "TextIds.h"

using namespace tervane;

namespace {

// One conversion: the names as given, then as absolute paths once checked; `shown` names it
// in messages.
struct Job {
    QString given;  // the input as the command line names it ("-" for standard input)
    QString input, output, shown;
    bool toStdout = false;     // the output is a file of the scratch folder, copied out
    QString givenOutput = {};  // the output as the command line names it, or as made for --to
};

struct Converted {
    bool done = false;
    std::optional<Receipt> receipt;  // when it wrote
    QStringList errors;              // what standard error said of it
};

// Converts as Output To plays a conversion, from the values of the command line.
Converted Convert(const Job& job, const Options& options) {
    Converted result;
    const QString input =
        job.given == QLatin1String("-") ? QStringLiteral("stdin.") + options.from : job.given;
    if (const QString why = FormatsProblem(input, job.givenOutput); !why.isEmpty()) {
        Say(why);
        result.errors << why;
        return result;
    }
    ScanPointSet points;
    ConsoleUi ui(
        ::isatty(STDERR_FILENO) == 1,
        job.given == QLatin1String("-") ? GetResString(ids::kConvertStandardInput) : job.given,
        job.toStdout ? GetResString(ids::kConvertStandardOutput) : job.output);
    ConsoleDialogue dialogue(options.outputInches, options.probeDiameter, ui, job.shown);
    OutputToRun run(dialogue, FileContext{points, ui});
    run.LoadTexts();
    if (run.FromValues(job.input, job.output, options.inputInches) != CommandRun::Mode::Playback ||
        run.Check({job.input, job.output})) {
        result.errors = ui.errors;
        return result;
    }
    run.ShowStatus(true);
    const Outcome outcome = run.Run(false);
    ui.EndLine();
    result.errors = ui.errors;
    result.done = outcome.kind == Outcome::Kind::Done && ui.errors.isEmpty();
    result.receipt = run.LastReceipt();
    if (result.receipt && result.receipt->output.isEmpty()) {
        result.receipt.reset();  // nothing written
    }
    return result;
}

// What a written conversion tells on standard error beyond its receipt: no points, units the
// file overrode, a box that makes the units doubtful.
void Warnings(const Job& job, const Receipt& receipt, const Options& options) {
    for (const ReceiptSource& source : receipt.sources) {
        if (source.points == 0) {
            Warn(job.shown, FormatResString(ids::kConvertNoPoints, {job.given}));
        }
        if (source.stated && options.inputUnitsFrom == QLatin1String("--input-units") &&
            std::abs(source.millimetres - (options.inputInches ? 25.4 : 1)) > 1e-12) {
            Warn(job.shown,
                 FormatResString(
                     ids::kConvertUnitsStated,
                     {job.given, QString::fromStdString(UnitSymbol(source.millimetres)),
                      options.inputInches ? QStringLiteral("in") : QStringLiteral("mm")}));
        }
    }
    if (receipt.UnitsSuspect()) {
        const QString text = ReceiptText(receipt);
        Warn(job.shown, text.mid(text.lastIndexOf(u'\n') + 1));
    }
}

// The conversions the names ask for, or the exit status of arguments that cannot be.
std::optional<int> PlanJobs(const Options& options, const QString& scratch, QList<Job>& jobs) {
    QStringList inputs = options.names;
    if (inputs.size() < 2) {
        return BadArguments(GetResString(ids::kConvertInputAndOutput));
    }
    const QString target = inputs.takeLast();
    const bool toStdout = target == QLatin1String("-");
    if (toStdout && options.receipt == QLatin1String("-")) {
        return BadArguments(GetResString(ids::kConvertBothStdout));
    }
    if (inputs.count(QStringLiteral("-")) > 1) {
        return BadArguments(GetResString(ids::kConvertStdinOnce));
    }
    if (inputs.contains(QStringLiteral("-")) && options.from.isEmpty()) {
        return BadArguments(GetResString(ids::kConvertStdinNeedsFrom));
    }
    if (options.to.isEmpty()) {
        if (inputs.size() != 1 || toStdout || IsFolder(target)) {
            return BadArguments(GetResString(ids::kConvertNeedsTo));
        }
        jobs.append({inputs[0], inputs[0], target, {}});
    } else if (toStdout) {
        if (inputs.size() != 1) {
            return BadArguments(GetResString(ids::kConvertStdoutOneInput));
        }
        // Written in the temporary folder under a name a file may record, then copied out.
        jobs.append({inputs[0],
                     inputs[0],
                     QDir(scratch).filePath(QStringLiteral("stdout.") + options.to),
                     {},
                     true});
    } else {
        if (!IsFolder(target)) {
            return BadArguments(FormatResString(ids::kConvertNotFolder, {target}));
        }
        for (const QString& input : inputs) {
            const QString name = input == QLatin1String("-") ? QStringLiteral("stdin")
                                                             : QFileInfo(input).completeBaseName();
            jobs.append({input, input, QDir(target).filePath(name + u'.' + options.to), {}});
        }
    }
    for (Job& job : jobs) {
        job.shown = (job.given == QLatin1String("-") ? GetResString(ids::kConvertStandardInput)
                                                     : job.given) +
                    QStringLiteral(" -> ") +
                    (job.toStdout ? GetResString(ids::kConvertStandardOutput) : job.output);
        job.givenOutput = job.output;
        job.output = AbsolutePath(job.output);
        job.input = job.given == QLatin1String("-")
                        ? QDir(scratch).filePath(QStringLiteral("stdin.") + options.from)
                        : AbsolutePath(job.given);
    }
    return std::nullopt;
}

// Nothing is written before the names are known to be apart: a batch whose outputs collide
// would keep the last input's points only, a receipt on an input would replace the scan.
std::optional<int> RefuseOverlaps(const QList<Job>& jobs, const Options& options) {
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        for (qsizetype j = 0; j < jobs.size(); ++j) {
            if (j > i && SameFile(jobs[i].output, jobs[j].output)) {
                return BadArguments(FormatResString(
                    ids::kConvertSameOutput, {jobs[i].given, jobs[j].given, jobs[i].output}));
            }
            if (i != j && jobs[j].given != QLatin1String("-") &&
                SameFile(jobs[i].output, jobs[j].input)) {
                return BadArguments(
                    FormatResString(ids::kConvertReplacesInput, {jobs[j].given, jobs[i].given}));
            }
        }
        if (options.receipt && *options.receipt != QLatin1String("-")) {
            for (const QString& file : {jobs[i].input, jobs[i].output}) {
                if (jobs[i].given != QLatin1String("-") && SameFile(*options.receipt, file)) {
                    return BadArguments(
                        FormatResString(ids::kConvertReceiptRunFile, {*options.receipt, file}));
                }
            }
        }
    }
    return std::nullopt;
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
            return FormatResString(ids::kConvertStdinTooLarge, {QString::number(most >> 30)});
        }
        if (std::fwrite(buffer, 1, n, to) != n) {
            return SystemErrorWords(errno);
        }
    }
    if (std::ferror(from) || std::fflush(to) != 0) {
        return SystemErrorWords(errno);
    }
    return QString();
}

// Copies standard input into the file `path` (intoFile), or the file into standard output:
// "" when it did, else why not.
QString CopyWithFile(const QString& path, bool intoFile) {
    FILE* file = std::fopen(PathBytes(path).c_str(), intoFile ? "wb" : "rb");
    if (!file) {
        return SystemErrorWords(errno);
    }
    QString why = intoFile ? CopyStream(stdin, file, kLargestSpool) : CopyStream(file, stdout);
    if (std::fclose(file) != 0 && why.isEmpty()) {
        why = SystemErrorWords(errno);
    }
    return why;
}

// The receipt's object of a conversion: what it did, or the input, output and error of one
// that failed. Standard input and output by their own name, not the temporary files'.
QJsonObject ReceiptOf(const Job& job, const Converted& converted, const QString& scratch) {
    if (!converted.receipt) {
        return QJsonObject{
            {QStringLiteral("command"), QStringLiteral("OutputTo")},
            {QStringLiteral("sources"),
             QJsonArray{QJsonObject{{QStringLiteral("file"),
                                     job.given == QLatin1String("-") ? job.given : job.input}}}},
            {QStringLiteral("output"),
             QJsonObject{
                 {QStringLiteral("file"), job.toStdout ? QStringLiteral("-") : job.output}}},
            {QStringLiteral("error"), converted.errors.join(u'\n')}};
    }
    Receipt receipt = *converted.receipt;
    if (job.toStdout) {
        receipt.output = QStringLiteral("-");
    }
    for (ReceiptSource& source : receipt.sources) {
        if (source.file.startsWith(scratch + u'/')) {
            source.file = QStringLiteral("-");
        }
    }
    return ReceiptObject(receipt);
}

int ConvertAll(const Options& options) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        Say(FormatResString(ids::kConvertNoTemporary, {scratch.errorString()}));
        return kExitFailed;
    }
    QList<Job> jobs;
    if (const auto status = PlanJobs(options, scratch.path(), jobs)) {
        return *status;
    }
    if (const auto status = RefuseOverlaps(jobs, options)) {
        return *status;
    }
    // Whatever the run leaves in the scratch folder goes on an interrupt.
    Leftover scratchLeft(PathBytes(scratch.path()));
    Leftover spoolLeft;
    Leftover stdoutLeft;
    for (const Job& job : jobs) {
        if (job.toStdout) {
            stdoutLeft = Leftover(PathBytes(job.output));
        }
        if (job.given == QLatin1String("-")) {
            spoolLeft = Leftover(PathBytes(job.input));
            if (const QString why = CopyWithFile(job.input, true); !why.isEmpty()) {
                Say(FormatResString(ids::kConvertStdinUnreadable, {why}));
                return kExitFailed;
            }
        }
    }
    int failed = 0;
    QJsonArray receipts;
    for (const Job& job : jobs) {
        const Converted converted = Convert(job, options);
        failed += converted.done ? 0 : 1;
        if (converted.receipt) {
            Warnings(job, *converted.receipt, options);
        }
        receipts.append(ReceiptOf(job, converted, scratch.path()));
    }
    if (jobs.front().toStdout && failed == 0) {
        if (const QString why = CopyWithFile(jobs.front().output, false); !why.isEmpty()) {
            Say(FormatResString(ids::kConvertStdoutUnwritable, {why}));
            return kExitFailed;
        }
    }
    // The conversions stand whatever becomes of the receipt.
    if (options.receipt && WriteReceipts(*options.receipt, receipts) != kExitOk) {
        return kExitFailed;
    }
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tervane-convert"));
    Options options;
    if (const std::optional<int> status = ParseArguments(argc, argv, options)) {
        return *status;
    }
    ReportSettingsProblemsOnce("tervane-convert");
    SetWorkThreads(WorkThreadsWanted());
    if (options.listFormats) {
        return ListFormats();
    }
    if (options.info) {
        return Info(options);
    }
    return ConvertAll(options);
}
