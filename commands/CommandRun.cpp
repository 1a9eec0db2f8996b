#include "CommandRun.h"

#include "MessageBox.h"

namespace tervane {

CommandRun::Mode CommandRun::Fail(const QString& text) {
    if (dialogue_.Gone()) {
        return Mode::Gone;
    }
    dialogue_.Message(text, kOkOnly, QString());
    return dialogue_.Gone() ? Mode::Gone : Mode::End;
}

}  // namespace tervane
