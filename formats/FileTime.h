// The time a written file records in its header.
#pragma once

#include <ctime>

namespace tervane {

// $SOURCE_DATE_EPOCH in UTC when it holds a time (whole seconds from 1970), so that a file can
// be made again byte for byte; else now, in local time.
std::tm FileTime();

}  // namespace tervane
