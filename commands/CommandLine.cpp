/*
 * Takes command lines apart as text and judges what may be recorded in one. A line is cut at its
 * commas first; a part naming a file can then have its units switch split off. The recording side
 * mirrors this: Recordable turns down the commas that the cutting would split at, and
 * UnitsSwitchText writes the switch with the blank that SplitUnitsSwitch looks for.
 */
#include "CommandLine.h"

#include "HostInterfaces.h"

namespace tervane {

namespace {

QString CountWord(int n) {
    static const char* const words[] = {"no",   "one", "two",   "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
    // Numbers outside 0 to 9 are written as digits, which keeps the index inside the table.
    return n >= 0 && n < 10 ? QString::fromLatin1(words[n]) : QString::number(n);
}

}  // namespace

QStringList CutCommandLine(const QString& commandLine, int maxParts, const QString& source) {
    QStringList parts;
    QString rest = commandLine;
    for (qsizetype comma = rest.indexOf(u','); comma >= 0; comma = rest.indexOf(u',')) {
        // Another comma was found, so at least one more part follows the one about to be added.
        // With maxParts 3, "a,b,c,d" throws at its third comma, when two parts are held.
        if (parts.size() == maxParts - 1) {
            throw HostError{
                kErrSubscriptOutOfRange, source,
                QStringLiteral("Subscript out of range: the command line has more than %1 parts")
                    .arg(CountWord(maxParts))};
        }
        parts.append(rest.left(comma));
        rest = rest.mid(comma + 1).trimmed();
    }
    // Added even when empty: an empty line gives one empty part, and "a," gives "a" and "".
    parts.append(rest);
    return parts;
}

UnitsSwitch SplitUnitsSwitch(const QString& part,
                             const std::function<bool(const QString&)>& known) {
    const QString trimmed = part.trimmed();
    const auto isSwitchLetter = [](QChar c) {
        c = c.toUpper();
        return c == u'I' || c == u'M';
    };
    if (trimmed.size() >= 3 && trimmed[trimmed.size() - 3] == u' ' &&
        trimmed[trimmed.size() - 2] == u'/' && isSwitchLetter(trimmed.back())) {
        return {trimmed.left(trimmed.size() - 3).trimmed(),
                static_cast<char>(trimmed.back().toUpper().toLatin1()), QString()};
    }
    if (!known) {
        return {part, 0, QString()};
    }
    // "a.csv/I": the blank left out.
    if (trimmed.size() >= 3 && trimmed[trimmed.size() - 2] == u'/' &&
        isSwitchLetter(trimmed.back())) {
        const QString before = trimmed.left(trimmed.size() - 2);
        // A path that is known with its slash and letter included stays a path.
        if (known(before) && !known(trimmed)) {
            return {before.trimmed(), static_cast<char>(trimmed.back().toUpper().toLatin1()),
                    QString()};
        }
    }
    // "a.csv /X": a switch, but none there is.
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    // One or two letters only: "a.csv /XY" reports "/XY", while "a.csv /XYZ" stays a path.
    if (slash >= 1 && trimmed[slash - 1] == u' ' && trimmed.size() - slash - 1 >= 1 &&
        trimmed.size() - slash - 1 <= 2) {
        bool letters = true;
        for (qsizetype i = slash + 1; i < trimmed.size(); ++i) {
            letters = letters && trimmed[i].isLetter();
        }
        if (letters) {
            return {part, 0, trimmed.mid(slash)};
        }
    }
    return {part, 0, QString()};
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
