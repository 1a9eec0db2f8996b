// The open and save file dialogs behind one small interface: the real dialog for the operator,
// a scripted one in tests.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QWidget;

namespace tervane {

// The flags of a file dialog request, as the commands name them.
enum FileDialogFlag : int {
    kOverwritePrompt = 2,   // a save dialog asks before replacing a file
    kHideReadOnly = 4,      // no read-only check box
    kFileMustExist = 4096,  // an open dialog accepts existing files only
};

struct FileDialogRequest {
    bool save = false;
    QString filter;       // "CSV (*.csv)|*.csv|NCC (*.nc;*.ncc)|*.nc;*.ncc"
    int filterIndex = 1;  // the entry shown first, from 1
    int flags = 0;        // FileDialogFlag
    QString fileName;     // the name preset in the dialog
    QString folder;       // where the dialog opens when the name names none
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The file chosen, or nothing when the dialog was cancelled.
    virtual std::optional<QString> Show(QWidget* parent, const FileDialogRequest& request) = 0;
};

// The pairs of a "description|pattern|..." filter as Qt's name filters: "CSV (*.csv)" and
// "NCC (*.nc;*.ncc)" become "CSV (*.csv)" and "NCC (*.nc *.ncc)".
QStringList NameFilters(const QString& filter);

// `filter` with the entry that shows every file ("All files (*)|*"), first or last.
QString WithAllFiles(const QString& filter, bool first);

// Sets up Qt's file dialog for `request`, as the real dialogs show it.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// Qt's open and save dialogs.
FileDialogs& RealFileDialogs();

}  // namespace tervane
