/*
 * Opens help topics through ShowHelp, on request or on F1, and reports a viewer that did not
 * start.
 */
#include "HelpKeys.h"

#include <QKeySequence>
#include <QShortcut>

#include "Help.h"
#include "MessageBox.h"
#include "RegEntry.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

void OpenHelp(QWidget* window, int32_t context) {
    // Without a chosen file, or with one in the older format, nothing is shown at all.
    if (ShowHelp(window, context) != 0 || !HelpIsCompiled()) {
        return;
    }
    ShowMessage(FormatResString(ids::kHelpViewerMissing, {HelpViewer(), SettingsFilePath()}),
                kExclamation, QString());
}

void AddHelpKey(QWidget* window, std::function<int32_t()> context) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    // With window as the connection's context object, the connection ends when window is
    // destroyed.
    QObject::connect(key, &QShortcut::activated, window,
                     [window, context = std::move(context)] { OpenHelp(window, context()); });
}

}  // namespace tervane
