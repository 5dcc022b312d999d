// The ending signals: which they are, the handler that notes them, and the process's end by
// the one that came.
#include "machine/end_signal.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

volatile std::sig_atomic_t end_signal_caught = 0;

namespace {

// Those of the fixed signals whose default action is to end the process (with or without a
// core), less SIGPIPE and the crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS). SIGKILL cannot be caught.
constexpr int fixed_end_signals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

struct EndSignals {
  bool caught[NSIG] = {};
  struct sigaction previous[NSIG];
  void (*wake)() = nullptr;
};

EndSignals end_signals;

extern "C" void note_end_signal(int number) {
  if (end_signal_caught == 0) end_signal_caught = number;
  if (end_signals.wake != nullptr) end_signals.wake();
}

void catch_one(int number, const struct sigaction& act) {
  if (number <= 0 || number >= NSIG) return;
  struct sigaction found{};
  if (sigaction(number, nullptr, &found) != 0) return;
  if ((found.sa_flags & SA_SIGINFO) != 0 || found.sa_handler != SIG_DFL) return;
  if (sigaction(number, &act, &end_signals.previous[number]) == 0) end_signals.caught[number] = true;
}

}  // namespace

void catch_end_signals(void (*wake)()) {
  release_end_signals();
  end_signal_caught = 0;
  end_signals.wake = wake;
  struct sigaction act{};
  act.sa_handler = note_end_signal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  for (int s : fixed_end_signals) catch_one(s, act);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) catch_one(s, act);
}

void release_end_signals() {
  for (int s = 1; s < NSIG; ++s) {
    if (!end_signals.caught[s]) continue;
    sigaction(s, &end_signals.previous[s], nullptr);
    end_signals.caught[s] = false;
  }
  end_signals.wake = nullptr;
}

void end_process_as_caught_signal() {
  const int number = end_signal_caught;
  if (number == 0) return;
  release_end_signals();
  std::fflush(nullptr);
  struct sigaction act{};
  act.sa_handler = SIG_DFL;
  sigemptyset(&act.sa_mask);
  sigaction(number, &act, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  // Not reached for an ending signal at its default action; the shell's number otherwise.
  _exit(128 + number);
}
