// Printing a viewed text: its lines in a fixed-pitch font, page after page, long lines wrapped
// at the page's width.
#pragma once

#include <cstdint>

class QFont;
class QPrinter;

namespace tervane {

class TextDocument;

// Prints [from, to) of the bytes of `document` loaded. False when the printer cannot start.
bool PrintText(QPrinter& printer, const TextDocument& document, int64_t from, int64_t to,
               const QFont& font);

}  // namespace tervane
