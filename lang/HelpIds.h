// The help topics the windows open: context number and page. The help project's [FILES],
// [MAP] and [ALIAS] sections are made from this list when the help files are built, so that a
// window and its page cannot disagree.
#pragma once

namespace tervane::help {

// X(name, context number, page without its extension) for every topic.
#define TERVANE_HELP_TOPICS(X)    \
    X(kOverview, 27008, overview) \
    X(kOutputTo, 27009, outputto) \
    X(kMerge, 27013, merge)       \
    X(kImport, 27012, import)     \
    X(kViewer, 27011, viewer)     \
    X(kUnits, 1029, units)        \
    X(kFormats, 27014, formats)   \
    X(kErrors, 27015, errors)

#define TERVANE_HELP_TOPIC_ENUM(name, context, page) name = context,
enum : int { kNoTopic = 0, TERVANE_HELP_TOPICS(TERVANE_HELP_TOPIC_ENUM) };
#undef TERVANE_HELP_TOPIC_ENUM

}  // namespace tervane::help
