// The viewer's find dialog: one in the process, bound to the viewer that opened it last.
#pragma once

#include <QDialog>
#include <QPointer>

#include "DeferredDelete.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervane {

class frmFileViewer;

class frmFind : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog for `viewer`: opens it filled from the find state, or binds the open one
    // to `viewer` and shows it again. Another viewer's text starts its searches afresh.
    static frmFind* Start(frmFileViewer* viewer);
    // The open dialog, or nullptr.
    static frmFind* Current();

    // Finds the search text in the viewer from after the last match found, with the options.
    void Search();

    QPointer<frmFileViewer> Viewer;  // empty once that viewer has closed
    QLabel* lblFindWhat;
    QLineEdit* txtFindWhat;
    QCheckBox* chkFindOption[2];  // whole word, match case
    QPushButton* cmdFindNext;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closed (by the operator, or by its viewer's end): deleted once no search runs.
    void hideEvent(QHideEvent* event) override;

private:
    frmFind();
    // A search shows its message modally; the dialog may close meanwhile.
    DeferredDelete deleteGuard_{this};
};

}  // namespace tervane
