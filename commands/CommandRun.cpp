#include "CommandRun.h"

#include "MessageBox.h"
#include "StringRes.h"
#include "TextIds.h"

namespace tervane {

CommandRun::Mode CommandRun::Fail(const QString& text) {
    if (dialogue_.Gone()) {
        return Mode::Gone;
    }
    dialogue_.Message(text, kOkOnly, QString());
    return dialogue_.Gone() ? Mode::Gone : Mode::End;
}

CommandRun::Mode CommandRun::Refuse(const QString& className, const QString& commandLine,
                                    const QString& reason, int32_t formId, const QString& title) {
    if (dialogue_.Gone()) {
        return Mode::Gone;
    }
    const QString instruction = QStringLiteral("AG Tervane.") + className + u' ' + commandLine;
    dialogue_.Message(
        FormatResString(ids::kBadInstruction, {instruction, reason, GetResString(formId)}),
        kCritical, title);
    return dialogue_.Gone() ? Mode::Gone : Mode::End;
}

}  // namespace tervane
