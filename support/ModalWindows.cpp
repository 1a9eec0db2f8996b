/*
 * Runs modal dialogs in nested event loops and remembers whose they are. ModalOwnerScope stacks
 * owners; ExecRegistered notes each dialog with the owner on top, and CloseModalWindows uses that
 * to end an owner's dialogs from inside their own loops.
 */
#include "ModalWindows.h"

#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace tervane {
namespace {

std::vector<QPointer<QObject>>& Owners() {
    static std::vector<QPointer<QObject>> owners;
    return owners;
}

struct OpenWindow {
    QPointer<QObject> owner;
    QPointer<QDialog> dialog;
};

std::vector<OpenWindow>& Open() {
    static std::vector<OpenWindow> open;
    return open;
}

}  // namespace

ModalOwnerScope::ModalOwnerScope(QObject* owner) {
    Owners().emplace_back(owner);
}

ModalOwnerScope::~ModalOwnerScope() {
    // Removes the top entry whoever pushed it, so scopes must end in the reverse order of their
    // creation.
    Owners().pop_back();
}

QObject* CurrentModalOwner() {
    return Owners().empty() ? nullptr : Owners().back().data();
}

void CloseModalWindows(QObject* owner) {
    // Walks a copy, since code run by done() may change the list.
    for (const OpenWindow& window : std::vector<OpenWindow>(Open())) {
        if (window.owner == owner && window.dialog) {
            window.dialog->done(QDialog::Rejected);
        }
    }
}

namespace detail {

int ExecRegistered(QDialog* dialog, bool& alive) {
    QObject* owner = Owners().empty() ? nullptr : Owners().back().data();
    QPointer<QDialog> guard(dialog);
    Open().push_back({owner, guard});
    const int result = dialog->exec();
    Open().erase(
        std::remove_if(Open().begin(), Open().end(),
                       [&](const OpenWindow& w) { return w.dialog == guard || !w.dialog; }),
        Open().end());
    // The guard is null once the dialog was deleted during exec(); ExecModal must then not touch
    // it.
    alive = !guard.isNull();
    return alive ? result : QDialog::Rejected;
}

}  // namespace detail

}  // namespace tervane
