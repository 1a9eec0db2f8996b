// The style numbers of a message and the buttons that answer it: what a run asks for without
// showing a window itself.
#pragma once

namespace tervane {

// Standard message-box style numbers and results. A style is one of the button sets, plus one
// icon, plus one default button; each group has its mask.
enum MessageStyle : int {
    kOkOnly = 0,
    kOkCancel = 1,
    kAbortRetryIgnore = 2,
    kYesNoCancel = 3,
    kYesNo = 4,
    kRetryCancel = 5,
    kCritical = 16,
    kQuestion = 32,
    kExclamation = 48,
    kInformation = 64,
    kDefaultButton2 = 256,
    kDefaultButton3 = 512,
    kButtonsMask = 15,
    kIconMask = 240,
    kDefaultButtonMask = 768,
};
enum MessageResult : int {
    kOk = 1,
    kCancel = 2,
    kAbort = 3,
    kRetry = 4,
    kIgnore = 5,
    kYes = 6,
    kNo = 7
};

}  // namespace tervane
