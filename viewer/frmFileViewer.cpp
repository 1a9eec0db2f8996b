/*
 * Builds the viewer's window in code and ties its menus, text view, points view and status bar
 * together. A file enters through OpenFile, which hands a TextDocument to the text view; printing,
 * searching and the position label all read it back from that view, while the points view reads
 * the file again by its name in FileName. Text and points share one place in the window, and
 * ShowPoints switches between them. Steps that show a message or dialog or call the host check
 * IsUnloaded afterwards, since the command may have ended meanwhile. Find Next shares its text and
 * last match with the find dialog through TheFindState.
 */
#include "frmFileViewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include "Agent.h"
#include "FileDialogs.h"
#include "FindState.h"
#include "FormSetup.h"
#include "FormatTable.h"
#include "HelpIds.h"
#include "HelpKeys.h"
#include "KeyStates.h"
#include "MessageBox.h"
#include "MessageLoop.h"
#include "PathBytes.h"
#include "PointsView.h"
#include "PrintDialogs.h"
#include "StringRes.h"
#include "TextDocument.h"
#include "TextIds.h"
#include "TextPrinting.h"
#include "TextSearch.h"
#include "TextView.h"
#include "frmFind.h"

namespace tervane {
namespace {

// "Courier New" 11 where it is installed, else the system's fixed-pitch font at that size.
QFont ViewerFont() {
    // The family is looked up first because QFont takes an unknown name without complaint and
    // quietly substitutes another font, which need not be fixed-pitch.
    if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
        return QFont(QStringLiteral("Courier New"), 11);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    return font;
}

}  // namespace

// The order matters: Connect uses the actions and widgets that AddMenus and AddViews create, and
// resizeEvent uses the menu bar, both views and the status bar, so all of them exist before the
// window gets its size.
frmFileViewer::frmFileViewer(const Services& services) : CommandForm(services) {
    setObjectName(QStringLiteral("frmFileViewer"));
    setWindowTitle(QStringLiteral("FileView"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The dialog's own grip is off because the status bar, which lies along the bottom edge,
    // carries one instead.
    setSizeGripEnabled(false);

    AddMenus();
    AddViews();
    Connect();
    // Load.
    resize(TwipsToPixels(9600, this), TwipsToPixels(7200, this));
    SetFormFonts(this);
    // Set again after SetFormFonts, so that the text view ends up in its fixed-pitch font whatever
    // that call gave the form's widgets.
    RichTextBox1->setFont(ViewerFont());
    CentreOnScreen(this);
    PostClick(cmdPost);
}

// The bracketed captions stand only until cmdPost_Click replaces them with the resource texts. The
// two view entries are checkable but belong to no exclusive group, so it is ShowPoints that keeps
// exactly one of them checked.
void frmFileViewer::AddMenus() {
    menuBar = new QMenuBar(this);
    mnuFile = menuBar->addMenu(QStringLiteral("[&File]"));
    mnuFOpen = mnuFile->addAction(QStringLiteral("[&Open...]"));
    mnuFile->addSeparator();
    mnuFPrint = mnuFile->addAction(QStringLiteral("[&Print]"));
    mnuFile->addSeparator();
    mnuFExit = mnuFile->addAction(QStringLiteral("[E&xit]"));
    mnuView = menuBar->addMenu(QStringLiteral("[&View]"));
    mnuVText = mnuView->addAction(QStringLiteral("[&Text]"));
    mnuVPoints = mnuView->addAction(QStringLiteral("[&Points]"));
    for (QAction* action : {mnuVText, mnuVPoints}) {
        action->setCheckable(true);
    }
    mnuVText->setChecked(true);
    mnuSearch = menuBar->addMenu(QStringLiteral("[&Search]"));
    mnuSFind = mnuSearch->addAction(QStringLiteral("[Find...]"));
    mnuSFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSFindNext = mnuSearch->addAction(QStringLiteral("[Find &Next]"));
    mnuSFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    mnuHelp = menuBar->addMenu(QStringLiteral("[&Help]"));
    mnuHFileViewer = mnuHelp->addAction(QStringLiteral("[File&Viewer]"));
    mnuHTervane = mnuHelp->addAction(QStringLiteral("[&Tervane]"));
    for (QAction* action : {mnuSFind, mnuSFindNext}) {
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void frmFileViewer::AddViews() {
    RichTextBox1 = new TextView(this);
    RichTextBox1->setFont(ViewerFont());
    PointsView1 = new PointsView(this);
    PointsView1->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    LineColumn = new QLabel(StatusBar1);
    LineColumn->setObjectName(QStringLiteral("LineColumn"));
    LineColumn->setEnabled(false);
    CapsPanel = new QLabel(QStringLiteral("CAPS"), StatusBar1);
    NumPanel = new QLabel(QStringLiteral("NUM"), StatusBar1);
    InsPanel = new QLabel(QStringLiteral("INS"), StatusBar1);
    StatusBar1->addWidget(LineColumn, 1);
    for (QLabel* panel : {CapsPanel, NumPanel, InsPanel}) {
        panel->setObjectName(panel->text());
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(TwipsToPixels(600, this));
        StatusBar1->addPermanentWidget(panel);
    }
    // Nothing is ever typed into the text: whether typing would insert or overwrite is no
    // state an operator can use.
    InsPanel->hide();
    cmdPost = new QPushButton(QStringLiteral("Post"), this);
    // Never shown: the button exists so that the click posted at the constructor's end has a
    // target, which runs cmdPost_Click.
    cmdPost->setVisible(false);
}

void frmFileViewer::Connect() {
    connect(cmdPost, &QPushButton::clicked, this, &frmFileViewer::cmdPost_Click);
    connect(mnuFOpen, &QAction::triggered, this, &frmFileViewer::mnuFOpen_Click);
    connect(mnuFPrint, &QAction::triggered, this, &frmFileViewer::mnuFPrint_Click);
    connect(mnuFExit, &QAction::triggered, this, &frmFileViewer::Unload);
    connect(mnuVText, &QAction::triggered, this, [this] { ShowPoints(false); });
    connect(mnuVPoints, &QAction::triggered, this, [this] { ShowPoints(true); });
    // F5 goes back and forth, where the menu's entries each go one way.
    auto* switchView = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(switchView, &QShortcut::activated, this, [this] { ShowPoints(!PointsShown()); });
    connect(mnuSFind, &QAction::triggered, this, [this] { frmFind::Start(this); });
    connect(mnuSFindNext, &QAction::triggered, this, &frmFileViewer::mnuSFindNext_Click);
    connect(mnuHFileViewer, &QAction::triggered, this, [this] { OpenHelp(this, HelpContextID); });
    connect(mnuHTervane, &QAction::triggered, this, [this] { OpenHelp(this, help::kOverview); });
    AddHelpKey(this, [this] { return HelpContextID; });
    connect(RichTextBox1, &TextView::selectionChanged, this, &frmFileViewer::ShowPosition);
    connect(RichTextBox1, &TextView::focusChanged, this, [this](bool hasFocus) {
        LineColumn->setEnabled(hasFocus);
        if (hasFocus) {
            ShowPosition();
        }
    });
    connect(RichTextBox1, &TextView::overwriteChanged, this, &frmFileViewer::ShowKeyStates);
    connect(&keyStates_, &QTimer::timeout, this, &frmFileViewer::ShowKeyStates);
    // The lock keys are polled four times a second, so a change made while another window has the
    // focus shows up too. The direct call below fills the panels without waiting for the first
    // tick.
    keyStates_.start(250);
    ShowKeyStates();
}

frmFileViewer::~frmFileViewer() = default;

void frmFileViewer::Start(tervane::Agent* agent, const QString& commandLine) {
    KeepAgent(agent, commandLine);
    show();
}

void frmFileViewer::OnUnload() {
    // A find dialog searching this viewer has nothing left to search.
    if (frmFind* find = frmFind::Current(); find && find->Viewer == this) {
        find->close();
    }
    EndCommand();
}

void frmFileViewer::cmdPost_Click() {
    if (IsUnloaded()) {
        return;
    }
    mnuFile->setTitle(GetResString(ids::kViewerFileMenu));
    mnuFOpen->setText(GetResString(ids::kViewerOpen));
    mnuFPrint->setText(GetResString(ids::kViewerPrint));
    mnuFExit->setText(GetResString(ids::kViewerExit));
    mnuView->setTitle(GetResString(ids::kViewerViewMenu));
    mnuVText->setText(GetResString(ids::kViewerText));
    // The text after the tab only shows F5 in the menu's shortcut column. The key itself works
    // through the QShortcut made in Connect; giving this action the same shortcut would make the
    // key ambiguous, and neither would fire.
    mnuVPoints->setText(GetResString(ids::kViewerPoints) + QStringLiteral("\tF5"));
    mnuSearch->setTitle(GetResString(ids::kViewerSearchMenu));
    mnuSFind->setText(GetResString(ids::kViewerFind));
    mnuSFindNext->setText(GetResString(ids::kViewerFindNext));
    mnuHelp->setTitle(GetResString(ids::kViewerHelpMenu));
    mnuHFileViewer->setText(GetResString(ids::kViewerHelpTopic));
    mnuHTervane->setText(GetResString(ids::kViewerHelpOverview));
    // A file may have been opened before this click arrives; its name is then in the title already
    // and must not be overwritten.
    if (FileName.isEmpty()) {
        setWindowTitle(GetResString(ids::kViewerCaption));
    }
    ShowPosition();
}

void frmFileViewer::resizeEvent(QResizeEvent* event) {
    CommandForm::resizeEvent(event);
    const int top = menuBar->sizeHint().height();
    const int statusHeight = TwipsToPixels(450, this);
    menuBar->setGeometry(0, 0, width(), top);
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    // Below 2000 twips the text box keeps its height, and the status bar may cover it.
    const int innerHeight = height() - top;
    // For example, at 15 twips to the pixel the status bar is 30 pixels high: a window 480 high
    // with a menu of 22 leaves 458 below the menu and 428 for the text. At 133 pixels or less the
    // text keeps the height it had.
    const int textHeight =
        height() > TwipsToPixels(2000, this) ? innerHeight - statusHeight : RichTextBox1->height();
    RichTextBox1->setGeometry(0, top, width(), std::max(0, textHeight));
    // The points view gets the same rectangle even while hidden, so switching views needs no new
    // layout.
    PointsView1->setGeometry(RichTextBox1->geometry());
}

bool frmFileViewer::PointsShown() const {
    // Asks for the view's own hidden flag, not isVisible, which would also be false while the
    // viewer's window itself is not shown.
    return !PointsView1->isHidden();
}

void frmFileViewer::ShowPoints(bool points) {
    // Both marks are set before the early return on purpose: choosing the entry that is already
    // checked makes Qt uncheck it, and this puts the mark back although the view does not change.
    mnuVText->setChecked(!points);
    mnuVPoints->setChecked(points);
    if (points == PointsShown()) {
        return;
    }
    // Find works on the text: it waits for the text's return.
    mnuSFind->setEnabled(!points);
    // A disabled action's shortcut is dead as well, so Ctrl+F and F3 do nothing while the points
    // are shown.
    mnuSFindNext->setEnabled(!points);
    if (points) {
        LoadPoints(false);
        RichTextBox1->hide();
        PointsView1->show();
        PointsView1->setFocus();
    } else {
        PointsView1->hide();
        RichTextBox1->show();
        RichTextBox1->setFocus();
    }
}

// Without a file, or with one whose format is unknown or not readable, the points view shows a
// note naming the readable formats. Otherwise the file is read only when `fresh` is set or the
// view holds another path, so going back and forth with F5 does not read it again.
void frmFileViewer::LoadPoints(bool fresh) {
    const FileFormat* format = FormatOfPath(PathBytes(FileName));
    if (FileName.isEmpty() || !format || !format->Readable()) {
        QStringList names;
        for (const FileFormat* readable : Formats()) {
            if (readable->Readable()) {
                names << QString::fromUtf8(readable->label.data(), readable->label.size());
            }
        }
        PointsView1->ShowNote(FormatResString(ids::kPointsNotScan, {names.join(u", ")}));
        return;
    }
    if (!fresh && PointsView1->Path() == FileName) {
        return;
    }
    // A file without units of its own is shown in the host's, as a command would read it.
    bool hostInches = false;
    try {
        hostInches = CommonData && CommonData->Inches();
    } catch (const HostError&) {
    }
    if (IsUnloaded()) {
        return;
    }
    PointsView1->Load(FileName, hostInches);
}

QString frmFileViewer::PositionText() const {
    return FormatResString(ids::kViewerPosition, {QString::number(RichTextBox1->CaretLine() + 1),
                                                  QString::number(RichTextBox1->CaretColumn())});
}

void frmFileViewer::ShowPosition() {
    LineColumn->setText(PositionText());
}

void frmFileViewer::ShowKeyStates() {
    const std::optional<bool> caps = CapsLockOn();
    const std::optional<bool> num = NumLockOn();
    // An unknown state is dimmed just like a key that is off; only the tooltip tells the two
    // apart.
    CapsPanel->setEnabled(caps.value_or(false));
    const QString unknown = GetResString(ids::kViewerKeyStateUnknown);
    CapsPanel->setToolTip(caps ? QString() : unknown);
    NumPanel->setEnabled(num.value_or(false));
    NumPanel->setToolTip(num ? QString() : unknown);
    InsPanel->setEnabled(!RichTextBox1->Overwrite());
}

// Nothing of the viewer is touched until the document is open, which is how a failure leaves the
// old text, name and title in place. The document goes to the view before FileName changes, and
// LoadPoints comes last because it reads FileName.
bool frmFileViewer::OpenFile(const QString& path) {
    std::string error;
    std::unique_ptr<TextDocument> document = TextDocument::Open(PathBytes(path), error);
    if (!document) {
        return false;
    }
    RichTextBox1->setFont(ViewerFont());
    RichTextBox1->SetDocument(std::move(document));
    FileName = path;
    setWindowTitle(FormatResString(ids::kViewerCaptionFile, {QFileInfo(path).fileName()}));
    // A position in the file shown before means nothing in this one.
    TheFindState().lastFound = -1;
    // The file may have changed since its points were read, even under the same name.
    if (PointsShown()) {
        LoadPoints(true);
    } else {
        PointsView1->ShowNote(QString());
    }
    return true;
}

void frmFileViewer::mnuFOpen_Click() {
    HandlerScope scope(this);
    FileDialogRequest request;
    // Any text file, and every format of the table, in its order.
    request.filter = WithAllFiles(QString::fromStdString(FormatFilter()), true);
    request.flags = kFileMustExist | kHideReadOnly;
    request.fileName = FileName;
    request.folder = HostFolder();
    const std::optional<QString> chosen = FormServices().Files().Show(this, request);
    if (IsUnloaded() || !chosen || chosen->isEmpty()) {
        return;  // cancelled: the viewer keeps what it showed
    }
    OpenFile(*chosen);
}

bool frmFileViewer::PrintTo(QPrinter& printer, bool selectionOnly) {
    const TextDocument& document = *RichTextBox1->Document();
    // The end of the text is taken from Loaded() below, which would cut the print short if the
    // file were still being read.
    document.WaitComplete();
    // Asking for the selection when nothing is selected prints the whole text.
    const bool selection = selectionOnly && RichTextBox1->HasSelection();
    TextPages pages(printer, document, selection ? RichTextBox1->SelectionStart() : 0,
                    selection ? RichTextBox1->SelectionEnd() : document.Loaded(),
                    RichTextBox1->font());
    const int64_t count = pages.Count();
    const QString total = QString::number(count);
    // Exactly 300 pages print without a question; 301 ask first, and any answer but Yes stops
    // here.
    if (count > kAskAbovePages &&
        ShowMessage(FormatResString(ids::kPrintManyPages, {total}), kYesNo | kQuestion,
                    GetResString(ids::kPrintCaption)) != kYes) {
        return false;
    }
    if (IsUnloaded()) {
        return false;
    }
    // The page being printed, with Cancel; the window stays painted and the host's calls go
    // on meanwhile. Closing the viewer stops the print too.
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowTitle(GetResString(ids::kPrintCaption));
    progress.setCancelButtonText(GetResString(ids::kButtonCancel));
    // Page counts are 64-bit but the dialog's range is an int, so both the range and the value
    // below are capped at INT_MAX.
    progress.setRange(0, static_cast<int>(std::min<int64_t>(count, INT_MAX)));
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    connect(this, &CommandForm::unloaded, &progress, &QProgressDialog::cancel);
    // Shown at once: it keeps the operator from opening another text while this one prints.
    progress.show();
    return pages.Print([&](int64_t page) {
        progress.setLabelText(FormatResString(ids::kPrintPage, {QString::number(page), total}));
        // The bar counts the pages already finished: of 12 pages, the first shows 0 and the last
        // 11.
        progress.setValue(static_cast<int>(std::min<int64_t>(page - 1, INT_MAX)));
        ServeMessageLoop();
        // Asked after the events have been served, so a Cancel or a closed window that came in
        // during this page's turn ends the print at once.
        return !progress.wasCanceled() && !IsUnloaded();
    });
}

void frmFileViewer::mnuFPrint_Click() {
    HandlerScope scope(this);
    QPrinter printer(QPrinter::HighResolution);
    bool selectionOnly = false;
    if (!FormServices().Printing().Show(this, printer, RichTextBox1->HasSelection(),
                                        selectionOnly) ||
        IsUnloaded()) {
        return;  // cancelled, as every failure here, says nothing
    }
    PrintTo(printer, selectionOnly);
}

int64_t frmFileViewer::Find(const QString& text, int64_t start, int options) {
    const TextDocument& document = *RichTextBox1->Document();
    if (!document.Complete()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        document.WaitComplete();
        QApplication::restoreOverrideCursor();
    }
    // Offsets in the document are bytes, so the needle is turned into UTF-8 and its length counted
    // in bytes. A single "ü" takes two: found at 10, it selects 10 up to 12. Without a match the
    // selection stays as it was.
    const QByteArray needle = text.toUtf8();
    const int64_t found = FindText(
        document.Bytes(), std::string_view(needle.constData(), needle.size()), start, options);
    if (found >= 0) {
        RichTextBox1->Select(found, found + needle.size());
    }
    return found;
}

int64_t frmFileViewer::FindAround(const QString& text, int64_t start, int options) {
    int64_t found = Find(text, start, options);
    // A search that began at 0 has already covered the whole file, so only a later start is worth
    // a second pass. That pass runs over the entire file, not just up to `start`: with a single
    // match at 40, searching from 41 fails, then finds 40 again and says that it wrapped.
    if (found < 0 && start > 0) {
        found = Find(text, 0, options);
        if (found >= 0) {
            ShowMessage(GetResString(ids::kFindWrapped), kInformation,
                        GetResString(ids::kFindCaption));
        }
    }
    if (found < 0) {
        ShowMessage(GetResString(ids::kFindNotFound), kInformation,
                    GetResString(ids::kFindCaption));
    }
    return found;
}

void frmFileViewer::mnuSFindNext_Click() {
    HandlerScope scope(this);
    FindState& state = TheFindState();
    if (state.text.isEmpty()) {
        frmFind::Start(this);  // nothing to find yet: ask for the text
        return;
    }
    // Find Next takes none of the find dialog's options.
    state.lastFound = FindAround(state.text, RichTextBox1->SelectionStart() + 1, 0);
    // FindAround may have shown a message during which the viewer was closed, so the document is
    // asked for the line only if the viewer is still loaded. When nothing was found, lastFound
    // becomes -1 and lastLine keeps its old value.
    if (state.lastFound >= 0 && !IsUnloaded()) {
        state.lastLine = RichTextBox1->Document()->LineOf(state.lastFound);
    }
}

}  // namespace tervane
