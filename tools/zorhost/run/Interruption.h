// Ctrl-C in the shell: the signal only notes that it came; an edit heeds it at its safe points
// (a change stored, or the edit done before it is committed) by throwing EditInterrupted, which
// the runner turns into a failed edit that is rolled back.
#pragma once

#include <exception>

namespace zorhost {

class EditInterrupted : public std::exception {
  public:
    const char* what() const noexcept override {
        return "interrupted (Ctrl-C): the edit was rolled back";
    }
};

// While one lives, SIGINT is noted rather than ending the program. One at a time.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// True when SIGINT came since the last clearInterrupt.
bool interruptPending();
void clearInterrupt();

// A safe point: throws EditInterrupted (and clears the note) when SIGINT came.
void stopIfInterrupted();

}  // namespace zorhost
