/*
 * Shows Qt's file dialog for a request written in the "description|pattern" filter style. Show
 * creates the dialog, has ConfigureFileDialog translate the request's flags, filter and preset
 * name into Qt's settings, and runs it modally. NameFilters does the filter translation, and its
 * order has to match the request's, because the entry shown first is picked by position.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ModalWindows.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> Show(QWidget* parent, const FileDialogRequest& request) override {
        // No delete follows here: the dialog is handed to ExecModal, and its result is read inside
        // the callback, while the dialog still exists. `chosen` stays empty on a cancel.
        auto* dialog = new QFileDialog(parent);
        ConfigureFileDialog(*dialog, request);
        std::optional<QString> chosen;
        ExecModal(dialog, [&](QFileDialog& shown) {
            if (shown.result() == QDialog::Accepted && !shown.selectedFiles().isEmpty()) {
                chosen = shown.selectedFiles().front();
            }
        });
        return chosen;
    }
};

}  // namespace

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save || !(request.flags & kFileMustExist)
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    // Qt's own dialog on every desktop, and no QDir::CaseSensitive in its filter, so that the
    // patterns match in any letter case (a PART1.CSV from another system shows under "*.csv").
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & kOverwritePrompt));
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    const QStringList filters = NameFilters(request.filter);
    dialog.setNameFilters(filters);
    // Counted from 1, so 2 picks filters[1]; a number outside the list leaves Qt's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    const QFileInfo preset(request.fileName);
    // Only a name with a slash brings its own folder. A bare "part1.csv" would otherwise resolve
    // against the process's current directory instead of the request's folder.
    const bool named = !request.fileName.isEmpty() && request.fileName.contains(u'/');
    dialog.setDirectory(named ? preset.absolutePath()
                              : (request.folder.isEmpty() ? QDir::homePath() : request.folder));
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(preset.fileName());
    }
}

QString WithAllFiles(const QString& filter, bool first) {
    // Put first, this entry moves the others down by one, which a caller's filterIndex has to
    // allow for.
    const QString all = GetResString(ids::kAllFiles) + QStringLiteral(" (*)|*");
    if (filter.isEmpty()) {
        return all;
    }
    return first ? all + u'|' + filter : filter + u'|' + all;
}

QStringList NameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // Steps through pairs; a last part without a partner is dropped, and an empty filter gives an
    // empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = parts[i + 1];
        // Qt takes the patterns from the parentheses; the description keeps its own words.
        const qsizetype open = description.lastIndexOf(u'(');
        // Cut at the last parenthesis, so "Points (3D) (*.csv)" keeps "Points (3D)".
        if (open >= 0) {
            description.truncate(open);
        }
        filters << description.trimmed() + QStringLiteral(" (") +
                       QString(patterns).replace(u';', u' ') + u')';
    }
    return filters;
}

FileDialogs& RealFileDialogs() {
    static QtFileDialogs dialogs;
    return dialogs;
}

}  // namespace tervane
