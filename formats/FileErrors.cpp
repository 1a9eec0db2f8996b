/*
 * Builds FileError values and turns them into text in two languages. A fault starts as an
 * ErrorText, an id with its values; ErrorOf or Framed fills the English wording at once and keeps
 * the ids beside it, so that Describe can later fill the operator's wording from the same values.
 * FillText does the filling for both. Where a translated text is missing, Describe falls back to
 * the finished English description. System errors carry no text ids and are translated through
 * their errno number instead.
 */
#include "FileErrors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileServices.h"

namespace tervane {

std::string FillText(std::string_view wording, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(wording.size());
    for (size_t i = 0; i < wording.size(); ++i) {
        if (wording[i] == '%') {
            const size_t close = wording.find('%', i + 1);
            const std::string_view digits = close == std::string_view::npos
                                                ? std::string_view()
                                                : wording.substr(i + 1, close - i - 1);
            // At most two digits, so std::stoi can't overflow or throw. With anything else, or a
            // number without a value, the first '%' is copied as it stands and the scan goes on at
            // the next character, so the second '%' may still open a placeholder: "5%%0%" with the
            // value "mm" gives "5%mm".
            if (!digits.empty() && digits.size() <= 2 &&
                std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                const size_t k = static_cast<size_t>(std::stoi(std::string(digits)));
                if (k < values.size()) {
                    out += values[k];
                    i = close;
                    continue;
                }
            }
        }
        out += wording[i];
    }
    return out;
}

namespace {

std::string_view EnglishWording(int32_t id) {
    for (const ids::ErrorTextEntry& entry : ids::kErrorTexts) {
        if (entry.id == id) {
            return entry.english;
        }
    }
    return {};
}

// `text` in the language of `ui`; nothing when `ui` keeps the English.
std::optional<std::string> Local(FileUi& ui, const ErrorText& text) {
    if (text.id == 0) {
        return text.values.empty() ? std::nullopt : std::optional<std::string>(text.values[0]);
    }
    const std::optional<std::string> wording = ui.LocalText(text.id);
    if (!wording) {
        return std::nullopt;
    }
    return FillText(*wording, text.values);
}

}  // namespace

std::string English(const ErrorText& text) {
    if (text.id == 0) {
        return text.values.empty() ? std::string() : text.values[0];
    }
    return FillText(EnglishWording(text.id), text.values);
}

FileError ErrorOf(int number, ErrorText what) {
    // Built before the return, since `what` is moved into the result there.
    std::string description = English(what);
    return {number, std::move(description), false, {}, std::move(what)};
}

std::string Describe(FileUi& ui, const FileError& error) {
    if (error.system) {
        if (const std::optional<std::string> text = ui.SystemText(error.number)) {
            return *text + ": " + error.subject;
        }
        return error.description;
    }
    const std::optional<std::string> what = Local(ui, error.what);
    if (!what) {
        return error.description;
    }
    if (error.where.id == 0) {
        return *what;
    }
    // `where` is stored without its %0%: {"7", "/a.dxf"} becomes {what, "7", "/a.dxf"}, the order
    // Framed used for the English. The insertion works on a copy, so `error` can be described
    // again.
    ErrorText where = error.where;
    where.values.insert(where.values.begin(), *what);
    return Local(ui, where).value_or(error.description);
}

FileError SystemError(int errnoValue, std::string_view path) {
    // strerrordesc_np gives the English text whatever the process locale.
    const char* text = strerrordesc_np(errnoValue);
    // strerrordesc_np returns null for a number it doesn't know; the number itself then stands in
    // the text.
    std::string description = text ? text : "Unknown error " + std::to_string(errnoValue);
    description += ": ";
    description += path;
    return {errnoValue, std::move(description), true, std::string(path)};
}

FileError NotRegularFileError(unsigned mode, std::string_view path) {
    if (S_ISDIR(mode)) {
        return SystemError(EISDIR, path);
    }
    const int32_t kind = S_ISFIFO(mode)   ? ids::kMsgNotRegularFifo
                         : S_ISCHR(mode)  ? ids::kMsgNotRegularCharDevice
                         : S_ISBLK(mode)  ? ids::kMsgNotRegularBlockDevice
                         : S_ISSOCK(mode) ? ids::kMsgNotRegularSocket
                                          : ids::kMsgNotRegularOther;
    return ErrorOf(kErrNotRegularFile, Say(kind, path));
}

// The limit counts bytes of the input, not of the result: forty control bytes give 160 characters.
// A backslash is escaped too, as \x5C, so a \x in the result always comes from an escape and never
// from the file.
std::string Excerpt(std::string_view text) {
    constexpr size_t kMax = 40;
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMax) {
        out += "...";
    }
    return out;
}

FileError FieldError(int number, std::string_view text, int64_t line, std::string_view path) {
    // Any `number` but kErrNumberOutOfRange gets the wording for text that isn't a number.
    const int32_t what = number == kErrNumberOutOfRange ? ids::kMsgOutOfRange : ids::kMsgNotANumber;
    return LineError(number, Say(what, Excerpt(text)), line, path);
}

FileError EndInsidePointError(int32_t point, int64_t line, std::string_view path) {
    return LineError(kErrEndInsidePoint, Say(ids::kMsgEndInsidePoint, point), line, path);
}

namespace {

// An error of `what` where `where` says, with `what` as the first value of `where`.
FileError Framed(int number, ErrorText what, ErrorText where) {
    std::vector<std::string> values = where.values;
    values.insert(values.begin(), English(what));
    std::string description = FillText(EnglishWording(where.id), values);
    return {number, std::move(description), false, {}, std::move(what), std::move(where)};
}

}  // namespace

FileError LineError(int number, ErrorText what, int64_t line, std::string_view path) {
    return Framed(number, std::move(what), Say(ids::kMsgAtLine, line, path));
}

FileError ByteError(int number, ErrorText what, uint64_t offset, std::string_view path) {
    return Framed(number, std::move(what), Say(ids::kMsgAtByte, offset, path));
}

}  // namespace tervane
