// tervane-host: a stand-in for the CMM host application. It plays part programs whose
// instructions start the Tervane agents, and runs an agent for the operator.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "AgentClasses.h"
#include "CmmHost.h"
#include "ProgramEnvironment.h"
#include "SettingsCheck.h"
#include "StatusWindow.h"

using namespace tervane;

namespace {

// The exit status of the host program.
enum HostExit : int {
    // Also the status of --help and --version, which play nothing.
    kExitOk = 0,          // every command completed without an error report
    // Also returned when --bus was asked for and the connection fails, before any agent has
    // started.
    kExitErrorShown = 1,  // an error report was shown
    // Also covers a program that cannot be opened or read, one without instructions, and a command
    // that needs an operator when there is none. It wins over error reports counted earlier in the
    // same play.
    kExitBadInput = 2,    // bad arguments or a bad program line
};

// ParseArguments fills "%1" with the class names through QString::arg, so a second "%" followed by
// a digit in this text would be taken for a place marker too. The text is read as Latin-1 and must
// stay within it.
const char* kUsage = R"(Usage:
  tervane-host [options] play PROGRAM
  tervane-host [options] run CLASS

A stand-in for the CMM host application that starts the Tervane scan-data commands.

play PROGRAM   Plays a part program: a text file with one instruction per line. A line
               "AG Tervane.<Class> <arguments>" creates the agent "Tervane.<Class>", starts
               it with the text after "AG Tervane.<Class> " as its command line (a line
               "AG Tervane.<Class>" alone gives an empty command line: the operator's
               dialog), waits until the agent reports that it is complete, terminates and
               releases it, and goes on with the next line. Empty lines and lines starting
               with "#" are skipped; any other line stops the play. PROGRAM "-" reads
               the program from standard input; a program without any instruction is an
               error.
run CLASS      Operator mode: starts the agent of CLASS with an empty command line; ends
               when it completes. The classes: %1.

Options:
  --inches, --mm         the host's units (default millimetres)
  --language N           the host's language, a Windows locale number (default 1033)
  --probe-diameter D     the probe diameter the host reports after a "PR" command
                         (default 2)
  --record FILE          append every instruction an agent hands over to FILE, one per
                         line, so that the recorded program can be played back
  --summation DIR        append the points of "BM INTERNAL,x,y,z" and "BM x,y,z" commands
                         to DIR/internal.csv and DIR/user.csv
  --complete-inline      complete each command inside CommandPost instead of later from
                         the event loop
  --unattended           show no modal window: every message goes to standard error as
                         title, ": ", text, and is answered with its default button;
                         a host without a display runs this way by itself
  --log                  print every call the agents make on the host, one per line
  --bus                  drive the agents on the session bus (tervane-server) instead of
                         in process; where the names are not on the bus and cannot be
                         activated, the tervane-server beside this program is started
  --help                 show this text
  --version              show the version

Exit status: 0 when every command completed without an error report, 1 when one was
shown, 2 for bad arguments or a bad program line.
)";

// Returns the status so that a caller can report and leave in one statement; in ParseArguments the
// number turns into a filled optional, which ends the program.
int BadArguments(const QString& message) {
    std::fprintf(stderr, "tervane-host: %s\nTry \"tervane-host --help\".\n", qPrintable(message));
    return kExitBadInput;
}

// Plays `path`; returns the exit status.
// The command's window waits for an operator (for the conversions, after an empty command line).
const char* NoOperatorText(const AgentClass& agentClass) {
    // Play asks this only after NeedsOperator has said yes, so the second text can take an empty
    // command line for granted. Neither text ends its sentence: Play appends "unattended" or
    // "without a display".
    return agentClass.operatorNeed == OperatorNeed::Always
               ? "the command opens the operator's window, and nobody can answer it"
               : "an empty command line opens the operator's dialog, and nobody can answer it";
}

int Play(CmmHost& host, const QString& path, bool operatorPresent, bool unattended) {
    // "-" is the program on standard input, as a script pipes it.
    QFile file;
    // In the second branch the comma operator sets the name first and then yields the result of
    // open(), so both branches give a bool. Standard input is opened through its existing FILE
    // handle, which QFile does not close when it is done.
    const bool opened =
        path == QLatin1String("-")
            ? file.open(stdin, QIODevice::ReadOnly | QIODevice::Text)
            : (file.setFileName(path), file.open(QIODevice::ReadOnly | QIODevice::Text));
    // When the open itself succeeded on a directory, errorString() has no reason to give, so the
    // message brings its own.
    if (!opened || QFileInfo(path).isDir()) {
        std::fprintf(stderr, "tervane-host: cannot open %s: %s\n", qPrintable(path),
                     qPrintable(opened ? QStringLiteral("Is a directory") : file.errorString()));
        return kExitBadInput;
    }
    // Counts the lines that were instructions and passed the operator check, whether or not their
    // agents then reported errors; it serves only to notice a program with nothing to do.
    int instructions = 0;
    QTextStream in(&file);
    // Compared with its case and from the first column, so an indented "AG Tervane." line is no
    // instruction. Its first 3 characters, "AG ", are cut off below; "Tervane." stays, as it
    // belongs to the agent's identifier.
    const QString prefix = QStringLiteral("AG Tervane.");
    // The increment also runs on continue, so skipped lines count and the numbers in messages
    // match those of a text editor.
    for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
        QString line = in.readLine();
        // A carriage return left at the end would become part of the class name, which would then
        // not be found, or of the agent's command line.
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // Trimming serves only this test for emptiness. A "#" after leading blanks starts no
        // comment: that line goes on to the prefix check and stops the play.
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (!line.startsWith(prefix)) {
            std::fprintf(stderr, "%s:%d: not an instruction: %s\n", qPrintable(path), lineNumber,
                         qPrintable(line));
            return kExitBadInput;
        }
        // The search starts after the 11 characters of the prefix, or it would find the blank
        // behind "AG". For "AG Tervane.Abc a b" it gives 14: the identifier is the 11 characters
        // from 3, "Tervane.Abc", and the command line starts at 15, "a b".
        const qsizetype blank = line.indexOf(u' ', prefix.size());
        const QString progId = blank < 0 ? line.mid(3) : line.mid(3, blank - 3);
        // Just the one separating blank is dropped; further blanks, leading ones included, reach
        // the agent as written. A line that ends right after that blank gives an empty command
        // line, as a line without it does.
        const QString commandLine = blank < 0 ? QString() : line.mid(blank + 1);
        const AgentClass* agentClass = FindAgentClass(progId);
        // This must come before RunAgent, which returns only when the agent completes: a window
        // nobody can answer would hold the play for ever. A null class passes here on purpose and
        // is reported as unknown by the RunAgent branch below.
        if (agentClass && agentClass->NeedsOperator(commandLine) && !operatorPresent) {
            std::fprintf(stderr, "%s:%d: %s %s\n", qPrintable(path), lineNumber,
                         NoOperatorText(*agentClass),
                         unattended ? "unattended" : "without a display");
            return kExitBadInput;
        }
        ++instructions;
        // Logged before the agent runs, so the line stands above the calls that agent makes. The
        // program's text is filled in last, so a "%1" within it is left as it is.
        host.Log(QStringLiteral("host: line %1: %2").arg(lineNumber).arg(line));
        // False means an unknown class and nothing else; an agent that failed still returns true
        // here and is found through host.Errors().
        if (!host.RunAgent(progId, commandLine)) {
            std::fprintf(stderr, "%s:%d: unknown class: %s\n", qPrintable(path), lineNumber,
                         qPrintable(progId));
            return kExitBadInput;
        }
    }
    // The loop also ends when reading fails, since atEnd() then looks the same as a real end.
    // Checking before the count below keeps an unreadable file from being reported as one without
    // instructions.
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "tervane-host: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return kExitBadInput;
    }
    if (instructions == 0) {
        // An empty program played is a mistake, not a success: nothing was done.
        std::fprintf(stderr, "tervane-host: %s holds no instruction\n", qPrintable(path));
        return kExitBadInput;
    }
    // The count is reduced to 0 or 1 and not returned itself: it could collide with status 2, and
    // where a system keeps only the low eight bits, 256 errors would look like success.
    return host.Errors() ? kExitErrorShown : kExitOk;
}

// Reads the command line into `options` and `positional` ("play PROGRAM" or "run CLASS"):
// the exit status when the program is done already (--help, --version, bad arguments).
std::optional<int> ParseArguments(int argc, char** argv, HostOptions& options,
                                  QStringList& positional) {
    // Built from argv by hand because QCoreApplication::arguments() needs an application object,
    // which does not exist yet. The program name at index 0 must stay in: parse() skips the first
    // entry.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Makes "-log" mean "--log" instead of the three short options l, o and g. It has to be set
    // before parse().
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option with a value name ("N", "FILE") takes a value; the others are plain switches. The
    // descriptions are left empty because --help prints kUsage, so a new option needs its text
    // there as well.
    const QCommandLineOption inches(QStringLiteral("inches")), mm(QStringLiteral("mm")),
        language(QStringLiteral("language"), QString(), QStringLiteral("N")),
        probe(QStringLiteral("probe-diameter"), QString(), QStringLiteral("D")),
        record(QStringLiteral("record"), QString(), QStringLiteral("FILE")),
        summation(QStringLiteral("summation"), QString(), QStringLiteral("DIR")),
        completeInline(QStringLiteral("complete-inline")), unattended(QStringLiteral("unattended")),
        log(QStringLiteral("log")), bus(QStringLiteral("bus")), help(QStringList{"help", "h"}),
        version(QStringLiteral("version"));
    parser.addOptions({inches, mm, language, probe, record, summation, completeInline, unattended,
                       log, bus, help, version});
    // parse() only reports failure, where process() would end the program itself; this way the
    // message and the status stay with BadArguments.
    if (!parser.parse(arguments)) {
        return BadArguments(parser.errorText());
    }
    // Comes before the values are checked, so "--help --language x" still shows the help and ends
    // with 0. An unknown option has failed above by then.
    if (parser.isSet(help)) {
        QStringList classes;
        for (const AgentClass& c : AgentClasses()) {
            classes << c.className;
        }
        // Written with fputs and not as a printf format, so a percent sign in the text stays plain
        // text.
        std::fputs(qPrintable(QString::fromLatin1(kUsage).arg(classes.join(QStringLiteral(", ")))),
                   stdout);
        return kExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("tervane-host %s\n", TERVANE_VERSION);
        return kExitOk;
    }
    // The last of --inches and --mm holds, as it always has.
    for (const QString& name : parser.optionNames()) {
        // isSet() cannot tell which came last, but optionNames() keeps the order of the command
        // line: "--inches --mm" sets true, then false, and ends in millimetres. With neither, the
        // default of HostOptions stays.
        if (name == QLatin1String("inches") || name == QLatin1String("mm")) {
            options.inches = name == QLatin1String("inches");
        }
    }
    if (parser.isSet(language)) {
        bool ok = false;
        // Decimal only: "1033" passes, "0x409" and "1033.5" do not. When an option is given twice,
        // value() returns the last one.
        options.language = parser.value(language).toInt(&ok);
        if (!ok) {
            return BadArguments(QStringLiteral("--language needs a whole number"));
        }
    }
    if (parser.isSet(probe)) {
        bool ok = false;
        // Reads a decimal point whatever the system's locale: "2.5" passes and "2,5" fails. Zero
        // is accepted, and the number is kept as typed, with no conversion for --inches.
        options.probeDiameter = parser.value(probe).toDouble(&ok);
        // NaN compares false with everything: it and infinity are no diameter.
        if (!ok || !std::isfinite(options.probeDiameter) || options.probeDiameter < 0) {
            return BadArguments(QStringLiteral("--probe-diameter needs a number of 0 or more"));
        }
    }
    if (parser.isSet(record)) {
        options.recordFile = parser.value(record);
    }
    if (parser.isSet(summation)) {
        options.summationDir = parser.value(summation);
    }
    options.completeInline = parser.isSet(completeInline);
    options.unattended = parser.isSet(unattended);
    options.log = parser.isSet(log);
    options.bus = parser.isSet(bus);
    positional = parser.positionalArguments();
    // The size is tested first, so positional[0] is not touched on an empty list. main relies on
    // this check when it reads both entries without testing again.
    if (positional.size() != 2 ||
        (positional[0] != QLatin1String("play") && positional[0] != QLatin1String("run"))) {
        return BadArguments(QStringLiteral("expected \"play PROGRAM\" or \"run CLASS\""));
    }
    // No status means go on; main then finds options and positional filled in.
    return std::nullopt;
}

}  // namespace

// The order of the steps matters: the arguments and the display are settled before QApplication
// starts, the options are final before the host copies them, and the bus and the services are in
// place before the first agent runs.
int main(int argc, char** argv) {
    HostOptions options;
    QStringList positional;
    // Parsed before the application exists: whether there is a display decides how it starts.
    if (const std::optional<int> status = ParseArguments(argc, argv, options, positional)) {
        // The test is whether a status is there, not whether it is nonzero: --help gives 0 and has
        // to end the program here too.
        return *status;
    }

    // Without a display there is nothing to show windows on; unattended runs need none.
    bool operatorPresent = !options.unattended;
    // Asked in unattended runs too, and before QApplication is built, since Qt chooses its
    // platform at that moment.
    if (!UseDisplayOrOffscreen()) {
        operatorPresent = false;
    }
    // An agent started by "run" gets an empty command line and so waits for an operator. "play" is
    // not refused here, because it may hold only commands that need none; Play decides line by
    // line.
    if (positional[0] == QLatin1String("run") && !operatorPresent) {
        return BadArguments(
            QStringLiteral("operator mode needs an operator: %1")
                .arg(QLatin1String(options.unattended ? "not with --unattended" : "no display")));
    }
    // Kept apart because the option is overwritten below. Without a display and without
    // --unattended, this stays false while options.unattended becomes true, and Play can name the
    // real reason, "without a display".
    const bool unattendedAsked = options.unattended;
    // A modal window on the offscreen platform waits for ever: without a display, messages
    // and questions are answered as unattended.
    options.unattended = !operatorPresent;
    EnsureRuntimeFolder();
    // QApplication keeps a reference to argc and argv, so both must outlive it, as main's
    // parameters do. Qt's own switches, such as -platform, do not get this far: ParseArguments has
    // already refused them as unknown.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tervane-host"));

    CmmHost host(options);
    // The problems found are only logged by this loop, so they show with --log; they do not stop
    // the program.
    for (const QString& problem : ReportSettingsProblemsOnce("tervane-host", options.language)) {
        host.Log(QStringLiteral("host: settings: ") + problem);
    }
    // A failed connection ends with 1 and not 2, since the arguments themselves were fine.
    if (options.bus) {
        QString error;
        if (!host.ConnectBus(&error)) {
            std::fprintf(stderr, "tervane-host: %s\n", qPrintable(error));
            return kExitErrorShown;
        }
    }
    // Declared before the services that refer to it: locals are destroyed in reverse order, so the
    // services go first, then this object, then the host and the application.
    QtFileUi fileUi;
    // It needs its name: an unnamed object would be destroyed at the semicolon, before any agent
    // had run.
    const ScopedServices services(host.ProgramServices(fileUi));

    if (positional[0] == QLatin1String("play")) {
        return Play(host, positional[1], operatorPresent, unattendedAsked);
    }
    // The operator gives the class without its prefix: "run Abc" looks for "Tervane.Abc", and "run
    // Tervane.Abc" for "Tervane.Tervane.Abc".
    const QString progId = QStringLiteral("Tervane.") + positional[1];
    if (!host.RunAgent(progId, QString())) {
        return BadArguments(QStringLiteral("unknown class %1").arg(positional[1]));
    }
    return host.Errors() ? kExitErrorShown : kExitOk;
}
