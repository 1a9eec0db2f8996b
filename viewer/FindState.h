// What the viewer's Find Next and the find dialog share for the life of the process.
#pragma once

#include <QString>

#include <cstdint>

namespace tervane {

struct FindState {
    QString text;            // the search text
    int64_t lastFound = -1;  // where the last search found its match; -1: search from the start
    int64_t lastLine = 0;    // the line (from 0) of the last match found
    bool matchCase = false;
    bool wholeWord = false;

    // The options of the find dialog's searches (kFindWholeWord, kFindMatchCase).
    int Options() const;
};

// The one find state of the process.
FindState& TheFindState();

}  // namespace tervane
