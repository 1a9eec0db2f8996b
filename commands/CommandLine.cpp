#include "CommandLine.h"

#include "HostInterfaces.h"

namespace tervane {

namespace {

QString CountWord(int n) {
    static const char* const words[] = {"no",   "one", "two",   "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
    return n >= 0 && n < 10 ? QString::fromLatin1(words[n]) : QString::number(n);
}

}  // namespace

QStringList CutCommandLine(const QString& commandLine, int maxParts, const QString& source) {
    QStringList parts;
    QString rest = commandLine;
    for (qsizetype comma = rest.indexOf(u','); comma >= 0; comma = rest.indexOf(u',')) {
        if (parts.size() == maxParts - 1) {
            throw HostError{
                kErrSubscriptOutOfRange, source,
                QStringLiteral("Subscript out of range: the command line has more than %1 parts")
                    .arg(CountWord(maxParts))};
        }
        parts.append(rest.left(comma));
        rest = rest.mid(comma + 1).trimmed();
    }
    parts.append(rest);
    return parts;
}

UnitsSwitch SplitUnitsSwitch(const QString& part) {
    const QString trimmed = part.trimmed();
    if (trimmed.size() >= 3 && trimmed[trimmed.size() - 3] == u' ' &&
        trimmed[trimmed.size() - 2] == u'/') {
        const QChar letter = trimmed.back().toUpper();
        if (letter == u'I' || letter == u'M') {
            return {trimmed.left(trimmed.size() - 3).trimmed(),
                    static_cast<char>(letter.toLatin1())};
        }
    }
    return {part, 0};
}

bool Recordable(const QString& path) {
    for (const QChar c : path) {
        if (c == u',' || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString UnitsSwitchText(bool inches) {
    return inches ? QStringLiteral(" /I") : QStringLiteral(" /M");
}

}  // namespace tervane
