// The size and placement arithmetic of the message box, in twips, apart from any window so
// that it can be checked against its examples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tervane {

struct MessageBoxMetrics {
    int32_t screenWidth = 0;  // twips; 32 bits, for desktops of several screens
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    int buttonCount = 1;
    bool icon = false;
    int32_t longestLine = 0;  // twips the message's longest line needs in the label's font
    // Pixel height of the message word-wrapped within `widthPixels`.
    std::function<int32_t(int32_t widthPixels)> wrappedHeight;
    // Outer height less client height of the box's window. The arithmetic places controls as
    // the box's frame allows; the window is laid out in client coordinates, whose frame the
    // platform tells only once the window is mapped, so a fixed allowance stands in for it.
    int32_t frameHeight = kFrameAllowance;

    static constexpr int32_t kFrameAllowance = 420;
};

struct TwipRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

struct MessageBoxLayout {
    int32_t width = 0;   // outer width; the frame's sides are taken as nothing
    int32_t height = 0;  // outer height
    TwipRect label;
    TwipRect icon;
    std::vector<TwipRect> buttons;  // in the order of the button set
};

inline constexpr int32_t kMessageLabelTop = 120;
inline constexpr int32_t kMessageIconLeft = 180;
inline constexpr int32_t kMessageIconSize = 510;
inline constexpr int32_t kMessageButtonWidth = 1275;
inline constexpr int32_t kMessageButtonHeight = 345;

MessageBoxLayout LayOutMessageBox(const MessageBoxMetrics& m);

}  // namespace tervane
