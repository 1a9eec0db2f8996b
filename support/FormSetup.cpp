#include "FormSetup.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "WorkGate.h"

#include <cmath>

namespace tervane {

int TwipsToPixels(int twips, const QWidget* widget) {
    const QScreen* screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

void SetTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                        TwipsToPixels(width, widget), TwipsToPixels(height, widget));
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
}

int WindowsLocaleNumber(const QLocale& locale) {
    struct Entry {
        QLocale::Language language;
        QLocale::Territory territory;  // AnyTerritory: the language's main locale
        int number;
    };
    static const Entry table[] = {
        {QLocale::Chinese, QLocale::Taiwan, 1028},
        {QLocale::Chinese, QLocale::HongKong, 3076},
        {QLocale::Chinese, QLocale::Singapore, 4100},
        {QLocale::Chinese, QLocale::Macao, 5124},
        {QLocale::Chinese, QLocale::AnyTerritory, 2052},
        {QLocale::Danish, QLocale::AnyTerritory, 1030},
        {QLocale::German, QLocale::Switzerland, 2055},
        {QLocale::German, QLocale::Austria, 3079},
        {QLocale::German, QLocale::AnyTerritory, 1031},
        {QLocale::English, QLocale::UnitedKingdom, 2057},
        {QLocale::English, QLocale::Australia, 3081},
        {QLocale::English, QLocale::Canada, 4105},
        {QLocale::English, QLocale::NewZealand, 5129},
        {QLocale::English, QLocale::Ireland, 6153},
        {QLocale::English, QLocale::AnyTerritory, 1033},
        {QLocale::Spanish, QLocale::Mexico, 2058},
        {QLocale::Spanish, QLocale::AnyTerritory, 3082},
        {QLocale::French, QLocale::Belgium, 2060},
        {QLocale::French, QLocale::Canada, 3084},
        {QLocale::French, QLocale::Switzerland, 4108},
        {QLocale::French, QLocale::AnyTerritory, 1036},
        {QLocale::Italian, QLocale::Switzerland, 2064},
        {QLocale::Italian, QLocale::AnyTerritory, 1040},
        {QLocale::Japanese, QLocale::AnyTerritory, 1041},
        {QLocale::Korean, QLocale::AnyTerritory, 1042},
        {QLocale::Dutch, QLocale::Belgium, 2067},
        {QLocale::Dutch, QLocale::AnyTerritory, 1043},
        {QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044},
        {QLocale::NorwegianNynorsk, QLocale::AnyTerritory, 2068},
        {QLocale::Portuguese, QLocale::Portugal, 2070},
        {QLocale::Portuguese, QLocale::AnyTerritory, 1046},
        {QLocale::Swedish, QLocale::AnyTerritory, 1053},
    };
    // Traditional Chinese script without a territory we list is Taiwan's.
    if (locale.language() == QLocale::Chinese &&
        locale.script() == QLocale::TraditionalChineseScript &&
        locale.territory() != QLocale::HongKong && locale.territory() != QLocale::Macao) {
        return 1028;
    }
    for (const Entry& e : table) {
        if (e.language == locale.language() &&
            (e.territory == QLocale::AnyTerritory || e.territory == locale.territory())) {
            return e.number;
        }
    }
    return 0;
}

void SetFormFonts(QWidget* form, int localeNumber) {
    if (!form) {
        return;
    }
    if (localeNumber == 0) {
        localeNumber = WindowsLocaleNumber(QLocale());
    }
    const bool eastAsian = localeNumber == 1028 || localeNumber == 1041 || localeNumber == 1042 ||
                           localeNumber == 2052;
    const QString face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();

    QFont formFont = form->font();
    formFont.setFamily(face);
    form->setFont(formFont);

    for (QWidget* control : form->findChildren<QWidget*>()) {
        QFont font = control->font();
        const bool bold = font.bold();
        const bool italic = font.italic();
        double size = font.pointSizeF();
        font.setFamily(face);
        font.setBold(bold);
        font.setItalic(italic);
        if (size > 0) {  // a font sized in pixels keeps its size
            if (eastAsian && size < 9) {
                size = 9;
            } else if (!eastAsian && size <= 8) {
                size = 8;
            }
            font.setPointSizeF(size);
        }
        control->setFont(font);
    }
}

void PostClick(QAbstractButton* button) {
    if (!button) {
        return;
    }
    // Queued on the button itself: a button destroyed before the loop gets there drops the call.
    // Emitting clicked directly also reaches hidden and disabled buttons, which click() skips.
    // A call to the host still waiting for its answer (Initialize's, on the bus) comes first.
    QMetaObject::invokeMethod(
        button,
        [button] { CallGate().WhenFree(button, [button] { emit button->clicked(false); }); },
        Qt::QueuedConnection);
}

}  // namespace tervane
