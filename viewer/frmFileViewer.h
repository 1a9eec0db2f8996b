// The file viewer: any text file read-only in a fixed-pitch font, with the caret's line and
// column, find, and print.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

#include "CommandForm.h"
#include "HostInterfaces.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QStatusBar;

namespace tervane {

class Agent;
class PointsView;
class TextView;

class frmFileViewer : public CommandForm {
    Q_OBJECT
public:
    explicit frmFileViewer(const Services& services);
    ~frmFileViewer() override;

    // Keeps the agent, its common data and the command line (which changes nothing), and
    // shows the window.
    void Start(tervane::Agent* agent, const QString& commandLine) override;

    // Shows `path`. False, and the viewer keeps what it showed, when it cannot be opened.
    bool OpenFile(const QString& path);
    // Prints the selection, or the whole text, showing the page being printed with Cancel;
    // a text of more than kAskAbovePages pages is printed only once the operator agrees.
    // False when the operator declined or cancelled, or the printer could not print.
    bool PrintTo(QPrinter& printer, bool selectionOnly);
    static constexpr int64_t kAskAbovePages = 300;
    // Finds `text` from `start` with `options` (FindOption), once the whole file has been
    // read: selects the match and gives where it starts, or -1.
    int64_t Find(const QString& text, int64_t start, int options);
    // Find from `start`, going on from the file's start when the end is reached (and saying
    // so); shows "not found" when there is no match at all. The offset found, or -1.
    int64_t FindAround(const QString& text, int64_t start, int options);
    // "Ln N, Col M" of the caret.
    QString PositionText() const;

    QString FileName;  // the file shown, with its folder

    QMenuBar* menuBar;
    QMenu* mnuFile;
    QAction* mnuFOpen;
    QAction* mnuFPrint;
    QAction* mnuFExit;
    QMenu* mnuView;
    QAction* mnuVText;
    QAction* mnuVPoints;  // F5 switches between the text and the points
    QMenu* mnuSearch;
    QAction* mnuSFind;
    QAction* mnuSFindNext;
    QMenu* mnuHelp;
    QAction* mnuHFileViewer;
    QAction* mnuHTervane;
    TextView* RichTextBox1;
    PointsView* PointsView1;  // in the text's place while the points are shown
    QStatusBar* StatusBar1;
    QLabel* LineColumn;
    QLabel* CapsPanel;
    QLabel* NumPanel;
    QLabel* InsPanel;
    QPushButton* cmdPost;

    void mnuFOpen_Click();
    void mnuFPrint_Click();
    void mnuSFindNext_Click();
    // Shows the points of the file instead of its text, or the text again.
    void ShowPoints(bool points);
    bool PointsShown() const;

protected:
    void OnUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    // Escape does not close a viewer.
    void reject() override {}

private:
    // The window's parts, made by the constructor: the menus, the text and points views with
    // the status bar, and what each of them starts.
    void AddMenus();
    void AddViews();
    void Connect();
    void cmdPost_Click();
    void ShowPosition();
    void ShowKeyStates();
    // Reads the points of the file shown into the points view, unless they are there already
    // and not `fresh`.
    void LoadPoints(bool fresh);

    QTimer keyStates_;
};

}  // namespace tervane
