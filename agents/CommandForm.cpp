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
    if (handlerDepth_ == 0) {
        deleteLater();
    } else {
        deletePending_ = true;
    }
}

CommandForm::HandlerScope::HandlerScope(CommandForm* form) : form_(form) {
    ++form_->handlerDepth_;
}

CommandForm::HandlerScope::~HandlerScope() {
    if (--form_->handlerDepth_ == 0 && form_->deletePending_) {
        form_->deletePending_ = false;
        form_->deleteLater();
    }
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
