/*
 * Asks how to print through Qt's modal dialog, behind an interface whose implementation can be
 * swapped at run time.
 */
#include "PrintDialogs.h"

#include <QPrintDialog>
#include <QPrinter>

#include "Replaceable.h"

namespace tervane {
namespace {

class QtPrintDialogs : public PrintDialogs {
public:
    // On cancel, returns false and leaves `selectionOnly` as the caller set it.
    bool Show(QWidget* parent, QPrinter& printer, bool selectionAvailable,
              bool& selectionOnly) override {
        QPrintDialog dialog(&printer, parent);
        // No page numbers to choose: the text prints whole, or its selection.
        QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
        options.setFlag(QAbstractPrintDialog::PrintPageRange, false);
        options.setFlag(QAbstractPrintDialog::PrintSelection, selectionAvailable);
        dialog.setOptions(options);
        // Preselects the selection, so accepting the dialog unchanged gives `selectionOnly` true;
        // the option enabled above lets the user choose it.
        if (selectionAvailable) {
            dialog.setPrintRange(QAbstractPrintDialog::Selection);
        }
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
        return true;
    }
};

// Defined before `current`, which is built from it: globals in one source file are constructed in
// order and destroyed in reverse.
QtPrintDialogs qtDialogs;
Replaceable<PrintDialogs> current(qtDialogs);

}  // namespace

PrintDialogs& CurrentPrintDialogs() {
    return current.Get();
}

PrintDialogs* SetPrintDialogs(PrintDialogs* dialogs) {
    return current.Set(dialogs);
}

}  // namespace tervane
