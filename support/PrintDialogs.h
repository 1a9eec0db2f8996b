// The print dialog behind a small interface: the real one for the operator, a scripted one in
// tests.
#pragma once

class QPrinter;
class QWidget;

namespace tervane {

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Lets the operator choose the printer (and, with `selectionAvailable`, whether to print
    // only the selection, which `selectionOnly` then says). False when cancelled.
    virtual bool Show(QWidget* parent, QPrinter& printer, bool selectionAvailable,
                      bool& selectionOnly) = 0;
};

// Qt's print dialog.
PrintDialogs& RealPrintDialogs();

}  // namespace tervane
