#include "CommandForm.h"

#include <QCloseEvent>

namespace tervane {

CommandForm::CommandForm(QWidget* parent) : QDialog(parent) {}

CommandForm::~CommandForm() = default;

void CommandForm::Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    OnUnload();
    hide();
    emit unloaded();
    deleteGuard_.Request();
}

void CommandForm::closeEvent(QCloseEvent* event) {
    // The close box unloads the form like Cancel does.
    event->ignore();
    Unload();
}

void CommandForm::reject() {
    Unload();
}

}  // namespace tervane
