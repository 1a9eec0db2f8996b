// A FileUi that records what a reader or writer shows, for tests.
#pragma once

#include <string>
#include <vector>

#include "FileServices.h"
#include "TextIds.h"

namespace tervane::test {

// Each display call appends to a list or raises a counter and returns at once, so a test compares
// them after the reader or writer has finished. The order between different kinds of call is not
// kept.
class RecordingFileUi : public FileUi {
public:
    // An id other than these two yields its number, so an expected string does not depend on the
    // language.
    std::string Text(int id) override {
        return id == ids::kStatusReading   ? "Reading"
               : id == ids::kStatusWriting ? "Writing"
                                           : "Text " + std::to_string(id);
    }
    void ShowStatus(const std::string& line) override { statusLines.push_back(line); }
    void SetStatusCaption(const std::string& caption) override { captions.push_back(caption); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void Serve() override { ++served; }
    void DestroyStatus() override { ++destroyed; }
    void HideStatus() override { ++hidden; }
    void ShowError(const std::string& operation, const std::string& message) override {
        errors.push_back(operation + ": " + message);
    }

    std::vector<std::string> statusLines, captions, errors;
    std::vector<int> progress;
    int served = 0, destroyed = 0, hidden = 0;
};

}  // namespace tervane::test
