// The Explore command: opens the desktop's file browser on the product's temporary folder and
// ends. Its window is never seen.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "CommandForm.h"
#include "HostInterfaces.h"

class QPushButton;

namespace tervane {

class Agent;

class frmExplore : public CommandForm {
    Q_OBJECT
public:
    explicit frmExplore(const Services& services);

    void Start(tervane::Agent* agent, const QString& commandLine) override;

    // Starts the file browser on `folder`, detached. Throws HostError when the folder is not
    // an existing absolute folder or the browser cannot start.
    static void OpenFolder(const QString& folder);

    QPushButton* cmdPost;
    QPushButton* cmdAbort;

protected:
    // Unloading lets go of the agent without ending its command.
    void OnUnload() override;

private:
    void cmdPost_Click();
};

}  // namespace tervane
