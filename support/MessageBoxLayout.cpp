/*
 * Turns the measured text, the button count and the screen width into the rectangles of the box.
 * The text sets the width, the buttons can widen it and the screen caps it; the height follows
 * from wrapping the text at the final width.
 */
#include "MessageBoxLayout.h"

#include <algorithm>
#include <cmath>

namespace tervane {

MessageBoxLayout LayOutMessageBox(const MessageBoxMetrics& m) {
    MessageBoxLayout box;
    const int32_t widest = m.screenWidth - 3000;
    const int32_t top = kMessageLabelTop;
    const int32_t buttonsWidth =
        std::max<int32_t>(m.buttonCount * (kMessageButtonWidth + 150) + 150, 3700);
    int32_t textWidth = m.longestLine + static_cast<int32_t>(std::lround(4 * m.twipsPerPixelX));
    const int32_t left = m.icon ? kMessageIconLeft + kMessageIconSize + 150 : 150;
    // One button, no icon and a 3000-twip line at 15 twips per pixel: 3060 + 300 is below 3700, so
    // the text gets 3400 and the box is 3700 wide.
    if (textWidth + left + 150 < buttonsWidth) {
        textWidth = buttonsWidth - 300;
    }
    const int32_t frame = m.frameHeight + top;
    int32_t labelWidth = textWidth;
    if (widest < left + textWidth + 150) {
        labelWidth = widest - left - 150;
    }
    const auto widthPixels = static_cast<int32_t>(labelWidth / m.twipsPerPixelX);
    const int32_t textHeight = m.wrappedHeight ? m.wrappedHeight(widthPixels) : 0;
    const int32_t labelHeight =
        static_cast<int32_t>(std::lround(textHeight * m.twipsPerPixelY)) + frame;
    const int32_t buttonArea = kMessageButtonHeight + 300;

    box.width = left + labelWidth + 150;
    box.height = labelHeight + buttonArea < 1080 ? labelHeight + 1080 : labelHeight + buttonArea;
    box.label = {left, top, labelWidth, labelHeight};
    if (m.icon) {
        box.icon = {kMessageIconLeft, std::max((labelHeight - kMessageIconSize) / 2 - top, top),
                    kMessageIconSize, kMessageIconSize};
    }
    const int32_t pitch = kMessageButtonWidth + 150;
    const int32_t right = box.width - kMessageButtonWidth - 150;
    const int32_t buttonTop = box.height - kMessageButtonHeight - 450;
    for (int k = 1; k <= m.buttonCount; ++k) {
        // The last button sits at the right edge and the others step left: three in a box 4425
        // wide start at 150, 1575 and 3000.
        box.buttons.push_back({right - (m.buttonCount - k) * pitch, buttonTop, kMessageButtonWidth,
                               kMessageButtonHeight});
    }
    return box;
}

}  // namespace tervane
