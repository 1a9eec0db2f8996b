/*
 * Puts Qt's print dialog behind the PrintDialogs interface: it works on the caller's printer, so
 * the operator's choices land there, and one shared object serves every caller.
 */
#include "PrintDialogs.h"

#include <QPrintDialog>
#include <QPrinter>

#include "ModalWindows.h"

namespace tervane {
namespace {

class QtPrintDialogs : public PrintDialogs {
public:
    bool Show(QWidget* parent, QPrinter& printer, bool selectionAvailable,
              bool& selectionOnly) override {
        auto* dialog = new QPrintDialog(&printer, parent);
        // No page numbers to choose: the text prints whole, or its selection.
        QAbstractPrintDialog::PrintDialogOptions options = dialog->options();
        options.setFlag(QAbstractPrintDialog::PrintPageRange, false);
        options.setFlag(QAbstractPrintDialog::PrintSelection, selectionAvailable);
        dialog->setOptions(options);
        // With a selection at hand, printing it is the preset choice.
        if (selectionAvailable) {
            dialog->setPrintRange(QAbstractPrintDialog::Selection);
        }
        // The range is read inside the callback; after the call only the result code is used, not
        // the dialog.
        const int result = ExecModal(dialog, [&](QPrintDialog& shown) {
            selectionOnly = shown.printRange() == QAbstractPrintDialog::Selection;
        });
        return result == QDialog::Accepted;
    }
};

}  // namespace

PrintDialogs& RealPrintDialogs() {
    static QtPrintDialogs dialogs;
    return dialogs;
}

}  // namespace tervane
