/*
 * Packs the two find switches into search flags and creates the shared state on first use.
 */
#include "FindState.h"

#include "TextSearch.h"

namespace tervane {

int FindState::Options() const {
    return (wholeWord ? kFindWholeWord : 0) | (matchCase ? kFindMatchCase : 0);
}

FindState& TheFindState() {
    static FindState state;
    return state;
}

}  // namespace tervane
