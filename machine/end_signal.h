// The signals that ask the process to end from outside: a user's kill, a hang-up, the limits
// a board puts on a caller (SIGXCPU, SIGXFSZ). While a host holds something that must be
// given back (the terminal's modes, a window, the sound device, files still to be written)
// it catches them; the run then ends in order at the host's next wait, and once everything
// is written and given back the process ends as the signal would have ended it, so that its
// parent sees the signal. Crashes (a fault of the program itself) are not among them: a host
// puts its things back from the crash's own handler.
#pragma once
#include <csignal>

// The first ending signal caught since catch_end_signals, 0 before one came.
extern volatile std::sig_atomic_t end_signal_caught;

// Catches every signal whose default action ends the process, but for SIGPIPE (each host
// has its own rule for a reader that went away) and the crashes: SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals. Only signals at their default action are taken: one
// the process was started with ignored (nohup, a job started in the background) or that
// something else handles stays as it is. The handler notes the signal and calls wake, which
// must be async-signal-safe (null for none); without SA_RESTART, a wait returns at once.
void catch_end_signals(void (*wake)());
// Puts back what catch_end_signals found; idempotent. A caught signal stays noted.
void release_end_signals();

// Called once the run is over and everything is written and given back: when an ending
// signal was caught, the process ends by that signal's default action (standard output
// flushed first) and this never returns; otherwise it returns at once.
void end_process_as_caught_signal();
