// A process-wide service that programs and tests replace, with a built-in stand-in.
#pragma once

namespace tervane {

template <class Service>
class Replaceable {
public:
    explicit Replaceable(Service& standIn) : standIn_(standIn), current_(&standIn) {}

    Service& Get() const { return *current_; }
    // Installs `service` (nullptr: the stand-in); returns the one installed before.
    Service* Set(Service* service) {
        Service* previous = current_;
        current_ = service ? service : &standIn_;
        return previous;
    }

private:
    Service& standIn_;
    Service* current_;
};

}  // namespace tervane
