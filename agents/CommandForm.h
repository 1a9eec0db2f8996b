// The base of every command window: what the agent calls on its form, and the unload that
// may arrive while one of the form's own handlers is still running.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

#include "DeferredDelete.h"
#include "HostInterfaces.h"
#include "ModalWindows.h"
#include "Services.h"

namespace tervane {

class Agent;

class CommandForm : public QDialog {
    Q_OBJECT
public:
    // The form keeps the services it is made with: its dialogs, questions and status window.
    explicit CommandForm(const tervane::Services& services);
    ~CommandForm() override;

    // Keeps the agent and the command line; the work begins later from a queued click.
    virtual void Start(tervane::Agent* agent, const QString& commandLine) = 0;
    // Start, with the form kept alive through it: it calls the host, who may end the command
    // meanwhile.
    void StartCommand(tervane::Agent* agent, const QString& commandLine);
    // Tells the agent that the command is over; errors are ignored.
    void EndCommand();

    QPointer<tervane::Agent> Agent;
    std::shared_ptr<ICommonData> CommonData;  // the agent's, taken once when started
    QString CommandLine;
    int HelpContextID = 0;  // the help topic of the agent's class
    const tervane::Services& FormServices() const { return services_; }
    // The folder a name the operator types is taken in: the host's, else this process's.
    QString HostFolder() const;

    // Unloads the form: its unload handler runs once, the window closes, and the form is
    // deleted once none of its handlers is on the stack any more. Host calls and operator
    // clicks that arrive while a handler waits (for the host, a read, a modal box) may unload
    // it; the handler then finds IsUnloaded() true and stops.
    void Unload();
    bool IsUnloaded() const { return unloaded_; }

signals:
    // The form has been unloaded: a question it asked closes.
    void unloaded();

protected:
    // What every form's Start keeps: the agent, its common data, the command line.
    void KeepAgent(tervane::Agent* agent, const QString& commandLine);
    // The form's unload handler.
    virtual void OnUnload() {}

    // Put one at the start of every handler that may run a nested message loop. The modal
    // windows it shows are the form's: its unload closes them.
    class HandlerScope : public DeferredDelete::Scope {
    public:
        explicit HandlerScope(CommandForm* form)
            : DeferredDelete::Scope(form->deleteGuard_), owner_(form) {}

    private:
        ModalOwnerScope owner_;
    };

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    tervane::Services services_;
    DeferredDelete deleteGuard_{this};
    bool unloaded_ = false;
};

}  // namespace tervane
