/*
 * Asks the X server for the keyboard indicators named Caps Lock and Num Lock; a build without X11
 * answers nothing.
 */
#include "KeyStates.h"

#include <QGuiApplication>

#ifdef TERVANE_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace tervane {
namespace {

// `atom` caches the indicator's name on the server: the status bar asks several times a second.
std::optional<bool> Indicator(const char* name, unsigned long& atom) {
#ifdef TERVANE_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    // No X display: another window system, or no application object yet.
    if (!display) {
        return std::nullopt;
    }
    if (atom == 0) {
        atom = XInternAtom(display, name, False);
    }
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return std::nullopt;
    }
    return on == True;
#else
    (void)name;
    (void)atom;
    return std::nullopt;
#endif
}

}  // namespace

std::optional<bool> CapsLockOn() {
    // Each function keeps its own atom, since one cache would mix up the two names; 0 means not
    // yet asked.
    static unsigned long atom = 0;
    return Indicator("Caps Lock", atom);
}

std::optional<bool> NumLockOn() {
    static unsigned long atom = 0;
    return Indicator("Num Lock", atom);
}

}  // namespace tervane
