/*
 * Turns a registry export held in memory into a map from key path to that key's named values, then
 * answers lookups on the map. Parse decodes the bytes to UTF-8, joins continued hex lines and
 * takes the header, whose version decides how hex strings are decoded. After that a bracketed line
 * selects the current key, and each value line is split into a name and data that ValueText turns
 * into text. A breach of the format ends in Fail, which throws, so the caller gets a complete file
 * or none. Both maps order their entries without regard to letter case, and lookups and HasKey
 * rely on that order.
 */
#include "RegistryFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Utf8.h"

namespace tervane {
namespace {

// Folds ASCII letters only and ignores the locale; the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-16LE code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t* data, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        // The low byte comes first: 41 00 gives U+0041.
        uint32_t cp = data[2 * i] | (data[2 * i + 1] << 8);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            const uint32_t low = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200
                // = U+1F600. The extra step of `i` takes the second half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // Only the high half is replaced; `i` stays put, so the next unit is decoded on
                // its own turn.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// The carriage return goes from the end only, which is how CRLF files come to read like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(s[i]) != Lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Being noreturn, it lets a function such as ValueText end on a refusal without a return value.
[[noreturn]] void Fail(int64_t line, std::string message) {
    throw RegistryParseError{line, std::move(message)};
}

// A quoted string at the start of `s`, with \" and \\ escaped; `s` moves past it.
std::string QuotedString(std::string_view& s, int64_t line) {
    if (s.empty() || s.front() != '"') {
        Fail(line, "expected a quoted name or value");
    }
    std::string out;
    size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        // A backslash before any other character stays as written: C:\\a and C:\a both give C:\a.
        // An escaped quote is skipped here, so it does not end the loop.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
            ++i;
        }
        out += s[i];
    }
    if (i >= s.size()) {
        Fail(line, "unterminated string");
    }
    // Passes the closing quote too, so the caller sees only what follows the string.
    s.remove_prefix(i + 1);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads pairs of digits separated by commas, with blanks allowed around them. Empty data gives no
// bytes, and a comma after the last byte is accepted.
std::vector<uint8_t> HexBytes(std::string_view s, int64_t line) {
    std::vector<uint8_t> bytes;
    while (!s.empty()) {
        s = Trim(s);
        if (s.empty()) {
            break;
        }
        // The size is tested first because both digits are read; a lone digit such as "1," is
        // refused.
        if (s.size() < 2 || HexDigit(s[0]) < 0 || HexDigit(s[1]) < 0) {
            Fail(line, "bad hexadecimal byte");
        }
        bytes.push_back(static_cast<uint8_t>(HexDigit(s[0]) * 16 + HexDigit(s[1])));
        s.remove_prefix(2);
        s = Trim(s);
        if (!s.empty()) {
            if (s.front() != ',') {
                Fail(line, "expected a comma between bytes");
            }
            s.remove_prefix(1);
        }
    }
    return bytes;
}

// A string value's bytes as text: UTF-16LE in version 5 exports, 8-bit in REGEDIT4 ones.
std::string StringBytes(const std::vector<uint8_t>& bytes, bool wide, bool multi) {
    // Two bytes make a unit, so an odd last byte is left out.
    std::string text = wide ? Utf16ToUtf8(bytes.data(), bytes.size() / 2)
                            : std::string(bytes.begin(), bytes.end());
    // The terminators go first, or the two that end a multi string would become line feeds: a, 0,
    // b, 0, 0 ends as "a", line feed, "b".
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    if (multi) {
        std::replace(text.begin(), text.end(), '\0', '\n');
    } else if (const auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

// Tells the forms apart by how the data starts: a quote, "dword:" or "hex". Anything else is
// refused, including a bare word without quotes.
std::string ValueText(std::string_view data, bool wide, int64_t line) {
    data = Trim(data);
    if (!data.empty() && data.front() == '"') {
        std::string value = QuotedString(data, line);
        if (!Trim(data).empty()) {
            Fail(line, "text after the value");
        }
        return value;
    }
    if (StartsWithNoCase(data, "dword:")) {
        const std::string_view digits = Trim(data.substr(6));
        // Eight digits are the most 32 bits hold, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 8) {
            Fail(line, "bad dword");
        }
        uint32_t value = 0;
        for (const char c : digits) {
            if (HexDigit(c) < 0) {
                Fail(line, "bad dword");
            }
            // For "0000003c" the sum ends at 3 * 16 + 12 = 60, and the value is stored as the text
            // "60".
            value = value * 16 + static_cast<uint32_t>(HexDigit(c));
        }
        return std::to_string(value);
    }
    if (StartsWithNoCase(data, "hex")) {
        std::string_view rest = data.substr(3);
        int type = 3;  // REG_BINARY
        // A type in brackets replaces the default: "hex(2):" gives 2, while plain "hex:" keeps 3.
        if (!rest.empty() && rest.front() == '(') {
            const auto close = rest.find(')');
            if (close == std::string_view::npos || close < 2 || close > 9) {
                Fail(line, "bad value type");
            }
            type = 0;
            for (const char c : rest.substr(1, close - 1)) {
                if (HexDigit(c) < 0) {
                    Fail(line, "bad value type");
                }
                type = type * 16 + HexDigit(c);
            }
            rest.remove_prefix(close + 1);
        }
        if (rest.empty() || rest.front() != ':') {
            Fail(line, "bad value type");
        }
        // `rest` still starts with the colon, which is not part of the bytes.
        const std::vector<uint8_t> bytes = HexBytes(rest.substr(1), line);
        if (type == 1 || type == 2 || type == 7) {  // string, expandable, multi string
            return StringBytes(bytes, wide, type == 7);
        }
        // The bytes are kept as they are, zeros included, so this result need not be valid UTF-8.
        return std::string(bytes.begin(), bytes.end());
    }
    Fail(line, "unknown value form");
}

// True for a value line whose data is hex ("name"=hex:01,\ or @=hex(2):...).
bool IsHexValue(std::string_view line) {
    // `i` is moved past the name to where the equals sign must be. Without a closing quote it runs
    // beyond the end, which the size test before '=' catches.
    size_t i = 0;
    if (line.starts_with('@')) {
        i = 1;
    } else if (line.starts_with('"')) {
        for (i = 1; i < line.size() && line[i] != '"'; ++i) {
            // Steps over the escaped character, so that \" does not end the name.
            if (line[i] == '\\') {
                ++i;
            }
        }
        ++i;
    } else {
        return false;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    if (i >= line.size() || line[i] != '=') {
        return false;
    }
    const std::string_view data = Trim(line.substr(i + 1));
    return data.starts_with("hex:") || data.starts_with("hex(");
}

// The export as UTF-8 text: UTF-16LE after its byte-order mark decoded, a UTF-8 one dropped.
std::string DecodedText(std::string_view bytes) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        text =
            Utf16ToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, (bytes.size() - 2) / 2);
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text = bytes.substr(3);
    } else {
        text = bytes;
    }
    // UTF-16 without its mark ends up here as well, since each ASCII character in it carries a
    // zero byte.
    if (text.find('\0') != std::string::npos) {
        Fail(0, "not text");
    }
    return text;
}

// The next logical line of `rest`, trimmed: a trailing backslash continues hex data on the
// next physical line. Anywhere else it is a character of the line: a comment "; from D:\"
// must not swallow the value after it. `lineNumber` counts the physical lines taken.
std::string NextLogicalLine(std::string_view& rest, int64_t& lineNumber) {
    std::string logical;
    for (;;) {
        const auto end = rest.find('\n');
        std::string_view physical = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++lineNumber;
        // Trimming comes before the backslash test; otherwise the carriage return of a CRLF file
        // would hide the backslash.
        physical = Trim(physical);
        // On a continued line the joined text is tested, because the physical line then holds
        // bytes only. On the last line of the file the backslash stays, and HexBytes refuses it.
        if (!physical.empty() && physical.back() == '\\' && !rest.empty() &&
            IsHexValue(logical.empty() ? physical : std::string_view(logical))) {
            // Drops the backslash, so `"a"=hex:01,\` followed by `  02` becomes `"a"=hex:01,02`.
            logical += physical.substr(0, physical.size() - 1);
            continue;
        }
        logical += physical;
        return std::string(Trim(logical));
    }
}

// A line "name"=data or @=data into the key's values; "name"=- deletes the value.
template <class Values>
void TakeValue(std::string_view line, bool wide, int64_t lineNumber, Values* current) {
    // Stays empty for "@": the default value is stored under the empty name, where Value looks for
    // it.
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        name = QuotedString(line, lineNumber);
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') {
        Fail(lineNumber, "expected \"=\" after the value name");
    }
    line.remove_prefix(1);
    // No key has been selected before the first bracketed line, so there is nowhere to store a
    // value.
    if (!current) {
        Fail(lineNumber, "a value outside any key");
    }
    // Only a bare dash deletes; a quoted one still has its quotes here and is stored as text.
    if (Trim(line) == "-") {
        current->erase(name);
        return;
    }
    (*current)[name] = ValueText(line, wide, lineNumber);
}

}  // namespace

// Equality follows from neither side being less, so two spellings of a path that differ in ASCII
// case share one entry.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

RegistryFile RegistryFile::Parse(std::string_view bytes) {
    if (bytes.size() > kMaxSize) {
        Fail(0, "larger than " + std::to_string(kMaxSize) + " bytes");
    }
    // `rest` is a view into this string, which must therefore outlive the loop.
    const std::string text = DecodedText(bytes);
    RegistryFile file;
    bool wide = false;
    bool headerSeen = false;
    Values* current = nullptr;
    std::string_view rest = text;
    int64_t lineNumber = 0;
    while (!rest.empty()) {
        // An error in continued hex data is reported at the line where the value starts, not where
        // the bad byte stands.
        const int64_t firstLine = lineNumber + 1;
        const std::string logical = NextLogicalLine(rest, lineNumber);
        const std::string_view line = logical;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // Blank lines and comments may precede the header, but it must match exactly, letter case
        // included.
        if (!headerSeen) {
            if (line == "REGEDIT4") {
                wide = false;
            } else if (line == "Windows Registry Editor Version 5.00") {
                wide = true;
            } else {
                Fail(firstLine, "not a registry export");
            }
            headerSeen = true;
            continue;
        }
        if (line.front() != '[') {
            TakeValue(line, wide, firstLine, current);
            continue;
        }
        // The size test refuses "[]", so `path` has a first character to look at below.
        if (line.back() != ']' || line.size() < 3) {
            Fail(firstLine, "unterminated key");
        }
        const std::string_view path = line.substr(1, line.size() - 2);
        if (path.front() == '-') {
            current = nullptr;  // a deleted key: its values are not read
            file.keys_.erase(std::string(path.substr(1)));
            continue;
        }
        // A key written twice continues its first entry, and a later value of the same name
        // replaces the earlier. The pointer stays valid while other keys are added, as map entries
        // do not move.
        current = &file.keys_[std::string(path)];
    }
    // Reached for an empty file or one of comments alone.
    if (!headerSeen) {
        Fail(0, "not a registry export");
    }
    return file;
}

// Gives nullopt for a missing key and a missing value alike; a value that is present but empty
// gives "".
std::optional<std::string> RegistryFile::Value(std::string_view path, std::string_view name) const {
    const auto key = keys_.find(path);
    if (key == keys_.end()) {
        return std::nullopt;
    }
    const auto value = key->second.find(name == "@" ? std::string_view() : name);
    if (value == key->second.end()) {
        return std::nullopt;
    }
    return value->second;
}

bool RegistryFile::HasKey(std::string_view path) const {
    if (keys_.find(path) != keys_.end()) {
        return true;
    }
    // A key holds its sub-keys: it exists when one of them is written.
    const std::string below = std::string(path) + "\\";
    // Paths that start with `below` sort directly from it onwards, so looking at the first one is
    // enough. With only "A\B\C" written, asking for "a\b" finds it and answers true.
    const auto next = keys_.lower_bound(below);
    return next != keys_.end() && next->first.size() > below.size() &&
           !CaseInsensitiveLess()(below, next->first.substr(0, below.size())) &&
           !CaseInsensitiveLess()(next->first.substr(0, below.size()), below);
}

// The paths come in the map's order, not the file's, each spelled as it was first written.
std::vector<std::string> RegistryFile::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [path, values] : keys_) {
        keys.push_back(path);
    }
    return keys;
}

// An unknown key gives an empty list, the same as a key without values.
std::vector<std::string> RegistryFile::Names(std::string_view path) const {
    std::vector<std::string> names;
    if (const auto key = keys_.find(path); key != keys_.end()) {
        for (const auto& [name, value] : key->second) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace tervane
