// The signals that end a program from outside (SIGTERM from a log-out or
// `kill`, SIGINT, SIGHUP): the first is noted for the loop, which ends the
// game as a confirmed quit does; a second ends the process at once, as the
// signal would have.
#pragma once

// Installs the handlers. The handler only notes the signal and writes one
// byte to wake_fd (-1: none), which a loop's wait may watch.
void catch_end_signals(int wake_fd);
// The signal noted and not taken yet (its number), else 0. Each signal is
// taken once.
int take_end_signal();
// Whether a signal is noted and not taken yet, leaving it noted.
int end_signal_waiting();
// "TERM", "INT" or "HUP".
const char* end_signal_name(int number);
