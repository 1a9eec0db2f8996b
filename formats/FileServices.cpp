/*
 * Connects file runs to the operator's interface and does the path, units and percentage
 * arithmetic they share. DefaultFileContext takes a reference to the interface current at that
 * moment, so SetFileUi must come first: a context made earlier keeps the former one. Lengths for
 * the status line are counted in characters, so accented paths are not cut short.
 */
#include "FileServices.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "PointSet.h"
#include "Replaceable.h"

namespace tervane {
namespace {

ConsoleFileUi consoleUi;
// Defined after consoleUi, from which it is constructed: globals of one source file are
// initialised in order of definition.
Replaceable<FileUi> currentUi(consoleUi);

// Characters, not bytes, of UTF-8 text.
int Length(std::string_view text) {
    int n = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3
        // A9 make one character.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

std::string ConsoleFileUi::Text(int id) {
    return "[" + std::to_string(id) + "]";
}

void ConsoleFileUi::ShowError(const std::string& operation, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", operation.c_str(), message.c_str());
}

FileUi& CurrentFileUi() {
    return currentUi.Get();
}

FileUi* SetFileUi(FileUi* ui) {
    return currentUi.Set(ui);
}

FileContext DefaultFileContext() {
    return FileContext{Scan(), CurrentFileUi()};
}

std::string InFolder(std::string_view folder, const std::string& path) {
    if (folder.empty() || path.empty() || path.front() == '/') {
        return path;
    }
    std::string joined(folder);
    if (joined.back() != '/') {
        joined += '/';
    }
    return joined + path;
}

double UnitsFactor(bool inchesWanted, bool fileInches) {
    if (inchesWanted == fileInches) {
        return 1.0;
    }
    return inchesWanted ? 1.0 / 25.4 : 25.4;
}

std::string FileExtension(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == path.size()) {
        return {};
    }
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext;
}

// Works from the file name back towards the root, keeping a middle folder while it, a slash and
// the tail stay under maxLength. For "/measurements/part/scan.csv" and 20, "part" gives 13 and
// stays, "measurements" would give 26, and the result is "/../part/scan.csv".
std::string ShortenPath(std::string_view path, int maxLength) {
    if (Length(path) <= maxLength) {
        return std::string(path);
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = path;
    for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
        pieces.push_back(rest.substr(0, slash));
        rest = Trim(rest.substr(slash + 1));
    }
    if (!rest.empty()) {
        pieces.push_back(rest);
    }
    // Without a middle folder the path is returned whole, however long. The loop below also needs
    // three pieces, as `pieces.size() - 2` would wrap around for fewer than two.
    if (pieces.size() < 3) {
        return std::string(path);
    }
    std::string result(pieces.back());
    for (size_t i = pieces.size() - 2; i >= 1; --i) {
        if (Length(pieces[i]) + 1 + Length(result) < maxLength) {
            result = std::string(pieces[i]) + "/" + result;
        } else {
            result = "../" + result;
        }
    }
    return std::string(pieces.front()) + "/" + result;
}

// An exact half goes to the even neighbour: 5 of 200 bytes is 2.5 and gives 2, 7 of 200 is 3.5 and
// gives 4. PointProgress::NextChange relies on this rule.
int ReadProgress(uint64_t consumed, uint64_t length) {
    if (length == 0) {
        return 100;
    }
    const uint64_t scaled = consumed * 100;
    uint64_t percent = scaled / length;
    const uint64_t remainder = scaled % length;
    if (remainder * 2 > length || (remainder * 2 == length && (percent & 1) != 0)) {
        ++percent;
    }
    return percent > 100 ? 100 : static_cast<int>(percent);
}

void ShowStatus(FileContext& ctx, const std::string& line) {
    if (ctx.showStatus) {
        ctx.ui.ShowStatus(line);
    }
}

std::string StatusLine(FileUi& ui, int textId, std::string_view path) {
    const std::string text = ui.Text(textId);
    return text + " " + ShortenPath(path, 50 - Length(text));
}

void ReportError(FileUi& ui, std::string_view operation, int number, std::string_view description) {
    ui.ShowError(std::string(operation), std::to_string(number) + " - " + std::string(description));
}

// RunFile calls this after the commit, so a commit that throws still finds the window there for
// Fail to hide.
void FinishFile(FileContext& ctx) {
    ctx.ui.DestroyStatus();
}

}  // namespace tervane
