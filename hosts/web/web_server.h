// The web server (--web): one process that serves the page and, for each visitor's WebSocket,
// starts a session process of its own (the same program, with --web-session and the
// visitor's socket as descriptor 3). Up to --max-sessions at once; the next visitors are told
// that the board is full. It never waits on a visitor: every read and write has its limit.
#pragma once
#include "hosts/host_options.h"

// Serves until SIGTERM, SIGINT or SIGHUP, then ends the sessions; the exit status (2 when the
// address cannot be listened on, with a message on standard error).
int serve_web(const char* program_name, const Options& options);
