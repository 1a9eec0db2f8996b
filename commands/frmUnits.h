// The question for the units of a file that records none: inches or millimetres.
#pragma once

#include <QDialog>

#include "HelpIds.h"
#include "UnitsDialog.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tervane {

class frmUnits : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: layout, texts, the preselected option; `fileName` as the frame's
    // caption when not empty.
    frmUnits(bool inches, const QString& fileName);

    bool Inches() const { return inches_; }

    QGroupBox* fraUnits;
    QLabel* lblQuestion;        // what is asked, inside the frame that names the file
    QRadioButton* optUnits[2];  // inches, millimetres
    QPushButton* cmdOK;
    QPushButton* cmdHelp;
    int HelpContextID = help::kUnits;

protected:
    // The close box answers with the option selected, as OK does; there is no Cancel.
    void reject() override { accept(); }
    // There is no Cancel: Escape answers nothing, only OK and the close box do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool inches_;
};

}  // namespace tervane
