// Services shared by every reader and writer: units, extensions, status lines, progress, and
// the interface through which they show themselves to the operator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tervane {

struct ScanPointSet;

// What readers and writers show: the status window, the message loop, the error report. The
// Qt program installs the real one; tests install a recorder.
class FileUi {
public:
    virtual ~FileUi() = default;
    // The localised text of a string identifier.
    virtual std::string Text(int id) = 0;
    // Shows the status window without blocking and puts `line` into its status label.
    virtual void ShowStatus(const std::string& line) = 0;
    virtual void SetStatusCaption(const std::string& caption) = 0;
    virtual void SetProgress(int percent) = 0;
    // Offers a Cancel button on the status window that calls `cancel`; an empty function takes
    // it away.
    virtual void OfferStatusCancel(std::function<void()> cancel) { (void)cancel; }
    // Shows a run's receipt in the status window and waits until the operator has read it;
    // `warning` when it says that something may be wrong.
    virtual void ShowReceipt(const std::string& text, bool warning) { (void)text, (void)warning; }
    // Lets waiting window messages and host calls run; cheap when there is nothing to do.
    virtual void Serve() = 0;
    // Destroys the status window after a successful read or write.
    virtual void DestroyStatus() = 0;
    // Hides the status window after a failure.
    virtual void HideStatus() = 0;
    // The common error report: critical icon, one OK button, `operation` as the title.
    virtual void ShowError(const std::string& operation, const std::string& message) = 0;
    // The text of system error `errnoValue` in the operator's language; nothing keeps the
    // system's English text.
    virtual std::optional<std::string> SystemText(int errnoValue) {
        (void)errnoValue;
        return std::nullopt;
    }
    // The wording of error text `id` (ErrorTexts.h) in the operator's language; nothing keeps
    // the English the reader or writer wrote.
    virtual std::optional<std::string> LocalText(int id) {
        (void)id;
        return std::nullopt;
    }
};

// Does nothing but print errors to standard error: the default until a program installs its own.
class ConsoleFileUi : public FileUi {
public:
    std::string Text(int id) override;
    void ShowStatus(const std::string&) override {}
    void SetStatusCaption(const std::string&) override {}
    void SetProgress(int) override {}
    void Serve() override {}
    void DestroyStatus() override {}
    void HideStatus() override {}
    void ShowError(const std::string& operation, const std::string& message) override;
};

FileUi& CurrentFileUi();
// Installs `ui` process-wide (nullptr restores the console default); returns the previous one.
FileUi* SetFileUi(FileUi* ui);

// The point set and user interface a reader or writer works with, whether it shows the
// status window (an operator's run) or works without it (playback), and the folder relative
// paths are taken in. The defaults are the process-wide set and interface, without the status
// window, in the process's working folder; tests pass their own.
struct FileContext {
    ScanPointSet& points;
    FileUi& ui;
    bool showStatus = false;
    std::string folder = {};  // "": the process's working folder
};

// The path to open for `path` in `folder`: a relative path is taken in the folder; an
// absolute one, or any path when the folder is "", as it stands.
std::string InFolder(std::string_view folder, const std::string& path);
FileContext DefaultFileContext();

// 1 when both are equal, 25.4 from inches to millimetres, 1/25.4 from millimetres to inches.
double UnitsFactor(bool inchesWanted, bool fileInches);

// The lower-cased text after the last ".", or "" when there is none or it ends the path.
std::string FileExtension(std::string_view path);

// The path with middle folders replaced by "../" until it fits `maxLength` characters; the
// first and last pieces are always kept.
std::string ShortenPath(std::string_view path, int maxLength);

// `consumed` bytes of `length` as a percentage, rounded half to even, at most 100.
int ReadProgress(uint64_t consumed, uint64_t length);

// Puts `line` into the status window when the context shows it.
void ShowStatus(FileContext& ctx, const std::string& line);

// Ends a successful read or write: destroys the status window (the file is closed by its owner).
void FinishFile(FileContext& ctx);

// The status line of a read or write of `path`: the text `textId`, a blank, and the path
// shortened to 50 characters less that text.
std::string StatusLine(FileUi& ui, int textId, std::string_view path);

// Shows the common error report: "<number> - <description>", titled `operation`.
void ReportError(FileUi& ui, std::string_view operation, int number, std::string_view description);

}  // namespace tervane
