/*
 * Converts file names between bytes and QString so that bytes which are not UTF-8 survive the
 * round trip. PathText decodes what Sequence accepts and maps each other byte to a lone surrogate;
 * PathBytes undoes both, so the two mappings must change together.
 */
#include "PathBytes.h"

#include "Utf8.h"

namespace tervane {
namespace {

// The length of the UTF-8 sequence at text[i] and its code point; 0 when none starts there
// (overlong forms, surrogates and code points beyond U+10FFFF are none).
size_t Sequence(std::string_view text, size_t i, char32_t& code) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t least = 0;
    if (c < 0x80) {
        code = c;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF. `least`
    // is the smallest code point that needs this length.
    if (c >= 0xC2 && c < 0xE0) {
        length = 2, code = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c < 0xF0) {
        length = 3, code = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c < 0xF5) {
        length = 4, code = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return code < least || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

QString PathText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        if (const size_t length = Sequence(bytes, i, code); length > 0) {
            text += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            // Byte 0xE9 becomes U+DCE9. Just one byte is consumed, so valid text after a broken
            // sequence is still decoded.
            text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return text;
}

std::string PathBytes(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // Pairs are tested first because a real low half can lie in the escape range: U+1F480 is
        // D83D DC80.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, path[++i].unicode()));
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            bytes += static_cast<char>(c - 0xDC00);  // a byte that was no UTF-8
        } else if (QChar::isSurrogate(c)) {
            // PathText never produces these surrogates, so no original byte is lost here.
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, c);
        }
    }
    return bytes;
}

}  // namespace tervane
