// File names as the system gives them: bytes, not always UTF-8. A name held in a QString keeps
// each byte that is no UTF-8 as a lone surrogate (U+DC80 to U+DCFF), as Python's
// "surrogateescape" does, and gives the same bytes back for the system calls: a Latin-1 name
// opens the file it names instead of failing with "No such file".
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tervane {

QString PathText(std::string_view bytes);
std::string PathBytes(const QString& path);

}  // namespace tervane
