// Modal windows opened on behalf of a command's window. A host may end the command while one
// is open (its call arrives in the modal window's own loop): the command's window then closes
// them, and nothing of theirs outlives it.
#pragma once

#include <QObject>

class QDialog;

namespace tervane {

// While one lives, the modal windows shown are opened on behalf of `owner`.
class ModalOwnerScope {
public:
    explicit ModalOwnerScope(QObject* owner);
    ~ModalOwnerScope();
    ModalOwnerScope(const ModalOwnerScope&) = delete;
    ModalOwnerScope& operator=(const ModalOwnerScope&) = delete;
};

// Shows `dialog` modally on behalf of the innermost owner, and deletes it afterwards. Safe
// when the dialog is deleted or closed meanwhile: the result is then QDialog::Rejected.
// `after` runs while the dialog still exists, with it, to read what the operator chose.
template <typename Dialog, typename After>
int ExecModal(Dialog* dialog, After&& after);

// The owner on whose behalf a modal window would open now; nullptr when none.
QObject* CurrentModalOwner();

// Closes, as rejected, every modal window open on behalf of `owner`.
void CloseModalWindows(QObject* owner);

namespace detail {
int ExecRegistered(QDialog* dialog, bool& alive);
}

template <typename Dialog, typename After>
int ExecModal(Dialog* dialog, After&& after) {
    bool alive = true;
    const int result = detail::ExecRegistered(dialog, alive);
    if (!alive) {
        return 0;
    }
    after(*dialog);
    delete dialog;
    return result;
}

}  // namespace tervane
