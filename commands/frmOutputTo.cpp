/*
 * Converts one scan file into another format through the shared scan: the OK handler reads the
 * input into it, then writes it out. The constructor only builds the window and posts a click on a
 * hidden button; that click's handler cuts the command line and picks the operator's dialog or a
 * played-back run. Both end in the same OK handler, the played-back run by filling the boxes and
 * posting its click. The host can unload the form during a message, a question, a read or a write,
 * so the handlers test IsUnloaded before they go on.
 */
#include "frmOutputTo.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "Agent.h"
#include "AgentFactory.h"
#include "FileServices.h"
#include "FormSetup.h"
#include "FormatTable.h"
#include "MessageBox.h"
#include "PointSet.h"
#include "StatusWindow.h"
#include "StringRes.h"
#include "UnitsQuestion.h"

namespace tervane {
namespace {

struct FormatEntry {
    const char* text;
    const char* extension;
};
const FormatEntry kFormatList[] = {
    {"CSV (*.csv)", "csv"},
    {"CADKey CADL (*.cdl)", "cdl"},
    {"AutoCAD DFX (*.dxf)", "dxf"},
    {"IGES (*.igs)", "igs"},
    {"NC (*.nc)", "nc"},
    {"NCC (*.ncc)", "ncc"},
    {"IQ-ASCII (*.dat)", "dat"},
};

// The format the run reads or writes for `path`, or nullptr for an extension it refuses.
const FileFormat* FormatOf(const QString& path) {
    return FindFormat(FileExtension(path.toStdString()));
}

// Takes nullptr and answers false, so FormatOf's result can be passed in unchecked.
bool Is(const FileFormat* format, std::string_view extension) {
    return format && format->extension == extension;
}

// Geometry is given in twips and converted for the widget's own screen; returning the widget lets
// the constructor create and place it in one expression.
template <class W>
W* Place(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                        TwipsToPixels(width, widget), TwipsToPixels(height, widget));
    return widget;
}

}  // namespace

// Cuts at the first comma of what is left, again and again. Five commas still pass and give six
// parts; the sixth throws. An empty line gives one empty part, not none, so the number of commas
// is always the size less one.
QStringList CutCommandLine(const QString& commandLine) {
    // Room for five parts cut off before a comma, and the rest.
    constexpr int kPartsBeforeComma = 5;
    QStringList parts;
    QString rest = commandLine;
    for (qsizetype comma = rest.indexOf(u','); comma >= 0; comma = rest.indexOf(u',')) {
        if (parts.size() == kPartsBeforeComma) {
            throw HostError{
                kErrSubscriptOutOfRange, QStringLiteral("frmOutputTo"),
                QStringLiteral("Subscript out of range: the command line has more than six parts")};
        }
        parts.append(rest.left(comma));
        rest = rest.mid(comma + 1).trimmed();
    }
    parts.append(rest);
    return parts;
}

// Looks only at the last three characters: "a.csv /i" gives the path "a.csv" and 'I'. The blank is
// required, so "a.csv/I" stays a path, and so does a bare "/I", which is too short once trimmed.
UnitsSwitch SplitUnitsSwitch(const QString& part) {
    const QString trimmed = part.trimmed();
    if (trimmed.size() >= 3 && trimmed[trimmed.size() - 3] == u' ' &&
        trimmed[trimmed.size() - 2] == u'/') {
        const QChar letter = trimmed.back().toUpper();
        if (letter == u'I' || letter == u'M') {
            return {trimmed.left(trimmed.size() - 3).trimmed(),
                    static_cast<char>(letter.toLatin1())};
        }
    }
    return {part, 0};
}

frmOutputTo::frmOutputTo() {
    setObjectName(QStringLiteral("frmOutputTo"));
    setWindowTitle(QStringLiteral("[Output To]"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Twips run 1440 to the inch, so at 96 dpi 15 of them make a pixel and the window is 342 by
    // 249 pixels.
    setFixedSize(TwipsToPixels(5130, this), TwipsToPixels(3735, this));

    lblInput = Place(new QLabel(QStringLiteral("[Input File:]"), this), 240, 120, 1755, 255);
    txtInput = Place(new QLineEdit(this), 240, 420, 3195, 315);
    txtInput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblOutput = Place(new QLabel(QStringLiteral("[Output File:]"), this), 240, 900, 1755, 255);
    txtOutput = Place(new QLineEdit(this), 240, 1200, 3195, 315);
    txtOutput->setToolTip(QStringLiteral("[Double-Click to Select]"));
    lblFormat = Place(new QLabel(QStringLiteral("[Select Format:]"), this), 240, 1680, 1755, 255);
    lstFormat = Place(new QListWidget(this), 240, 1980, 3195, 1230);
    chkInsertPartProg = Place(new QCheckBox(QStringLiteral("[Insert into part program]"), this),
                              240, 3240, 4095, 375);
    cmdBrowse = Place(new QPushButton(QStringLiteral("[Browse...]"), this), 3720, 180, 1095, 375);
    cmdBrowse->setEnabled(false);
    cmdOk = Place(new QPushButton(QStringLiteral("[Ok]"), this), 3720, 660, 1095, 375);
    cmdOk->setEnabled(false);
    cmdOk->setDefault(true);
    cmdCancel = Place(new QPushButton(QStringLiteral("[Cancel]"), this), 3720, 1200, 1095, 375);
    cmdHelp = Place(new QPushButton(QStringLiteral("[Help]"), this), 3720, 1680, 1095, 375);
    cmdPost = Place(new QPushButton(QStringLiteral("Post"), this), 3720, 2160, 1095, 375);
    // Never shown: the button exists so that a click can be posted to it.
    cmdPost->setVisible(false);

    connect(cmdPost, &QPushButton::clicked, this, &frmOutputTo::cmdPost_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmOutputTo::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOutputTo::Unload);
    // The file members follow their boxes whenever those hold text.
    connect(txtInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            InputFile = text;
        }
    });
    connect(txtOutput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            OutputFile = text;
        }
    });
    txtInput->installEventFilter(this);
    txtOutput->installEventFilter(this);

    // Load.
    SetFormFonts(this);
    move(-width(), y());  // out of sight until the operator gets the dialog
    // Posted rather than called, because cmdPost_Click needs the agent and the command line, which
    // Start supplies after construction.
    PostClick(cmdPost);
    FillFormatList();
}

frmOutputTo::~frmOutputTo() = default;

// Only stores what the run needs. The common data may be missing here; RequireCommonData reports
// that when a step first needs it.
void frmOutputTo::Start(tervane::Agent* agent, const QString& commandLine) {
    Agent = agent;
    CommonData = agent->Common();
    CommandLine = commandLine;
}

void frmOutputTo::EndCommand() {
    // Agent is a QPointer and turns null when the agent is destroyed, so a late call does nothing.
    if (Agent) {
        try {
            Agent->InternalTerminate();
        } catch (const HostError&) {
        }
    }
}

void frmOutputTo::OnUnload() {
    // Unloading counts as the end of the command too, so the agent is told here as well as at the
    // end of a run.
    EndCommand();
}

// Turns a missing object into a HostError, which the click handlers catch, show and follow with
// the end of the command.
std::shared_ptr<ICommonData> frmOutputTo::RequireCommonData() const {
    if (!CommonData) {
        throw HostError{kErrObjectNotSet, QStringLiteral("frmOutputTo"),
                        QStringLiteral("The host's common data object is not available")};
    }
    return CommonData;
}

// To be asked at each use instead of keeping the pointer, since the agent can go away while a
// message or the host runs.
tervane::Agent* frmOutputTo::RequireAgent() const {
    if (!Agent) {
        throw HostError{kErrObjectNotSet, QStringLiteral("frmOutputTo"),
                        QStringLiteral("The agent is gone")};
    }
    return Agent;
}

void frmOutputTo::FillFormatList() {
    lstFormat->clear();
    for (const FormatEntry& entry : kFormatList) {
        lstFormat->addItem(QString::fromLatin1(entry.text));
    }
}

// Replaces the bracketed texts of the constructor and loads the messages. It must run before the
// command line is handled, because TwoPartForm and the checks in cmdOk_Click show these messages.
void frmOutputTo::LoadTexts() {
    DialogTitle = GetResString(124168);
    StatusCaption = GetResString(124172);
    msgNoInput = GetResString(124153);
    msgNoOutput = GetResString(124154);
    msgSameFile = GetResString(124155);
    msgBadOutput = GetResString(124157);
    msgBadCommandLineOutput = GetResString(124237);
    cmdBrowse->setText(GetResString(124167));
    cmdBrowse->setToolTip(GetResString(124171));
    cmdOk->setText(GetResString(110004));
    cmdCancel->setText(GetResString(110005));
    cmdHelp->setText(GetResString(110008));
    lblInput->setText(GetResString(124163));
    txtInput->setToolTip(GetResString(124169));
    lblOutput->setText(GetResString(124164));
    txtOutput->setToolTip(GetResString(124169));
    lblFormat->setText(GetResString(124165));
    lstFormat->setToolTip(GetResString(124170));
    chkInsertPartProg->setText(GetResString(124234));
}

// Brings the window back from its place off the screen. On a 1920 by 1080 screen at the origin, a
// window of 342 by 249 pixels lands at 789, 415.
void frmOutputTo::Centre() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

bool frmOutputTo::eventFilter(QObject* watched, QEvent* event) {
    // OK is brought up to date when a box loses the focus, not at each keystroke. The event still
    // goes on to the base class, so the box handles it as usual.
    if (event->type() == QEvent::FocusOut && (watched == txtInput || watched == txtOutput)) {
        UpdateOkButton();
    }
    return CommandForm::eventFilter(watched, event);
}

void frmOutputTo::UpdateOkButton() {
    cmdOk->setEnabled(!txtInput->text().isEmpty() && !txtOutput->text().isEmpty());
}

bool frmOutputTo::AskProbeRadius() {
    RequireAgent()->InternalSendCommand(QStringLiteral("PR"));
    if (IsUnloaded()) {
        return false;
    }
    // Read only after the command has been sent, as it is the host's answer; a value of 6 gives a
    // radius of 3.
    ProbeRadius = RequireCommonData()->s7() * 0.5;
    return true;
}

// cmdOk_Click tests the boxes, not the members, so a played-back run has to fill them as an
// operator would. Its click is queued and runs after the current handler.
void frmOutputTo::FillBoxesAndQueueOk() {
    txtInput->setText(InputFile);
    txtOutput->setText(OutputFile);
    PostClick(cmdOk);
}

// Sorts the run by its commas: an empty line opens the dialog, one comma with text after it goes
// to TwoPartForm, three commas go to FourPartForm, and so do four if the fifth part has text.
// Anything else, such as a lone path or two commas, ends the command without a message.
void frmOutputTo::cmdPost_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    try {
        // A played-back run keeps the status window hidden; only the operator's run turns it on.
        Scan().StatusVisible = false;
        if (CommandLine.isEmpty()) {
            Centre();
            Scan().StatusVisible = true;
        }
        // Comes before the cut, which can throw, and before the branches that show these texts.
        LoadTexts();
        Interactive = false;
        setWindowTitle(DialogTitle);
        const QStringList parts = CutCommandLine(CommandLine);
        const qsizetype commas = parts.size() - 1;
        if (CommandLine.isEmpty()) {
            Interactive = true;
            BrowseTarget = BrowseBox::Input;
            show();
            // The result can be ignored: nothing after this touches the form.
            AskProbeRadius();
        } else if (commas == 1 && !parts[1].isEmpty()) {
            TwoPartForm(parts);
        } else if (commas == 3 || (commas == 4 && !parts[4].isEmpty())) {
            FourPartForm(parts);
        } else {
            EndCommand();
        }
    } catch (const HostError& e) {
        // Once the form is unloaded the command is over, so the error is dropped.
        if (!IsUnloaded()) {
            ShowMessage(e.Text());
            EndCommand();
        }
    }
}

// "part.csv /M,part.dxf" sets InputFile to "part.csv" and FileInches to false. Without a switch
// the file is taken to be in the host's units.
void frmOutputTo::TwoPartForm(const QStringList& parts) {
    OutputFile = parts[1];
    const UnitsSwitch units = SplitUnitsSwitch(parts[0]);
    InputFile = units.path;
    if (units.units == 'I') {
        FileInches = true;
    } else if (units.units == 'M') {
        FileInches = false;
    } else {
        FileInches = RequireCommonData()->Inches();
    }
    const FileFormat* output = FormatOf(OutputFile);
    if (!output) {
        ShowMessage(msgBadCommandLineOutput, kCritical);
        // The host may have ended the command while the message was up.
        if (!IsUnloaded()) {
            EndCommand();
        }
    } else if (Is(output, "dat")) {
        // In this form only a dat output asks the host for the probe radius; other formats are
        // written with ProbeRadius still 0.
        if (AskProbeRadius()) {
            FillBoxesAndQueueOk();
        }
    } else {
        FillBoxesAndQueueOk();
    }
}

// Only the first two parts are used, and no switch is split off the input path. The file is taken
// as millimetres, and the radius is asked for before the output's extension is looked at.
void frmOutputTo::FourPartForm(const QStringList& parts) {
    InputFile = parts[0];
    OutputFile = parts[1];
    if (!AskProbeRadius()) {
        return;
    }
    if (Is(FormatOf(OutputFile), "dat")) {
        FileInches = false;
        FillBoxesAndQueueOk();
    } else {
        // Nothing to convert: the command ends as for any other unusable command line.
        EndCommand();
    }
}

void frmOutputTo::CheckFailed(const QString& message, const QString& title, QLineEdit* box) {
    // A null message means fail silently, as for an input whose extension is refused; the focus or
    // the end of the command still follows.
    if (!message.isNull()) {
        ShowMessage(message, kCritical, title);
        if (IsUnloaded()) {
            return;
        }
    }
    // Only the operator can correct an entry, so a played-back run ends here and `box` goes
    // unused.
    if (Interactive) {
        show();
        box->setFocus();
    } else {
        EndCommand();
    }
}

// Writes the form that TwoPartForm takes apart again: for an input without units of its own, read
// as inches, it ends in "a.csv /I,b.dxf". A format that states its units gets no switch, as
// nothing was asked.
QString frmOutputTo::Instruction() const {
    const FileFormat* format = FormatOf(InputFile);
    const bool askedUnits = format && !format->statesUnits;
    const QString unitsSwitch =
        askedUnits ? (FileInches ? QStringLiteral(" /I") : QStringLiteral(" /M")) : QString();
    return QStringLiteral("AG Tervane.OutputTo ") + InputFile + unitsSwitch + u',' + OutputFile;
}

void frmOutputTo::cmdOk_Click() {
    HandlerScope scope(this);
    if (IsUnloaded()) {
        return;
    }
    try {
        // The status window exists from here on; readers show it when StatusVisible is set.
        StatusForm();
        // The box is tested because InputFile keeps its last text when the box is emptied.
        if (txtInput->text().isEmpty()) {
            return CheckFailed(msgNoInput, DialogTitle, txtInput);
        }
        if (txtOutput->text().isEmpty()) {
            return CheckFailed(msgNoOutput, DialogTitle, txtOutput);
        }
        if (OutputFile == InputFile) {
            return CheckFailed(msgSameFile, DialogTitle, txtOutput);
        }
        const FileFormat* inputFormat = FormatOf(InputFile);
        const FileFormat* outputFormat = FormatOf(OutputFile);
        if (!inputFormat) {
            return CheckFailed(QString(), QString(), txtInput);
        }
        // Target files are written only from Target files.
        if (!outputFormat || (Is(outputFormat, "trg") && !Is(inputFormat, "trg"))) {
            return CheckFailed(msgBadOutput, QString(), txtOutput);
        }

        // Out of the way for the read and the write; the failure branches below show it again for
        // the operator, with the entries intact.
        hide();
        Scan().ReplacePoints = true;
        StatusForm()->setWindowTitle(StatusCaption);

        const bool inchesWanted = RequireCommonData()->Inches();
        // A played-back run never asks: its units were settled from the command line. A format
        // that states its units needs no answer either.
        if (Interactive && inputFormat->readerName && !inputFormat->statesUnits) {
            // The question starts from the host's units, which therefore stand if the answer
            // leaves them alone.
            FileInches = inchesWanted;
            CurrentUnitsQuestion().Invoke(FileInches, InputFile);
            if (IsUnloaded()) {
                return;
            }
        }
        const int16_t read =
            ReadByExtension(InputFile.toStdString(), inchesWanted, FileInches, std::nullopt);
        if (IsUnloaded()) {
            return;
        }
        // Any value but 0 is a failure, and nothing is written then.
        if (read != 0) {
            if (Interactive) {
                show();
                txtInput->setFocus();
            } else {
                EndCommand();
            }
            return;
        }

        StatusForm()->setWindowTitle(StatusCaption);
        const int16_t written = WriteByExtension(
            OutputFile.toStdString(), RequireCommonData()->Inches(), ProbeRadius, std::nullopt);
        if (IsUnloaded()) {
            return;
        }
        // The writer's result decides only the operator's run, which gets the dialog back to
        // choose another output; a played-back run ends either way.
        if (Interactive) {
            if (written != 0) {
                show();
                txtOutput->setFocus();
                return;
            }
            // Reached only after a successful write, and before EndCommand, while the agent is
            // still in the command.
            if (chkInsertPartProg->isChecked()) {
                RequireAgent()->InternalLoadAccumulator(
                    QVariantList{QVariant::fromValue<qint16>(2), Instruction()});
            }
        }
        EndCommand();
    } catch (const HostError& e) {
        if (!IsUnloaded()) {
            ShowMessage(e.Text(), kCritical);
            EndCommand();
        }
    }
}

void RegisterCommandForms() {
    // Makes a new window at each call, because a form holds the state of a single run.
    RegisterForm(QStringLiteral("OutputTo"), [] { return new frmOutputTo(); });
}

}  // namespace tervane
