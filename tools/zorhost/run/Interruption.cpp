#include "run/Interruption.h"

#include <signal.h>

namespace zorhost {

namespace {

volatile sig_atomic_t interrupted = 0;
struct sigaction previous;

void onInterrupt(int) {
    interrupted = 1;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the terminal returns, so that the line being typed is dropped.
    ::sigaction(SIGINT, &action, &previous);
    interrupted = 0;
}

InterruptCatcher::~InterruptCatcher() {
    ::sigaction(SIGINT, &previous, nullptr);
}

bool interruptPending() {
    return interrupted != 0;
}

void clearInterrupt() {
    interrupted = 0;
}

void stopIfInterrupted() {
    if (!interrupted) return;
    interrupted = 0;
    throw EditInterrupted();
}

}  // namespace zorhost
