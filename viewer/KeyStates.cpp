#include "KeyStates.h"

#include <QGuiApplication>

#ifdef TERVANE_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace tervane {
namespace {

std::optional<bool> Indicator(const char* name) {
#ifdef TERVANE_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) {
        return std::nullopt;
    }
    Bool on = False;
    const Atom atom = XInternAtom(display, name, False);
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on == True;
#else
    (void)name;
    return std::nullopt;
#endif
}

}  // namespace

std::optional<bool> CapsLockOn() {
    return Indicator("Caps Lock");
}

std::optional<bool> NumLockOn() {
    return Indicator("Num Lock");
}

}  // namespace tervane
