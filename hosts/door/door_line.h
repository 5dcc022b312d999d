// The caller's line: the inherited socket of a socket door (which speaks telnet), or standard
// input and output (a pty, a pipe pair or a socket whose server has done any negotiation). The
// line is checked before anything is sent, written without ever blocking, and given back as it
// was found: a terminal's modes, a shared descriptor's flags.
#pragma once
#include <termios.h>

#include <cstddef>
#include <string>

struct DoorLine {
  bool telnet = false;       // the socket door: telnet commands both ways
  int in_fd = -1;            // read from
  int out_fd = -1;           // given for writing; write_fd is what is written to
  int write_fd = -1;         // non-blocking: a fresh open of a terminal, else a duplicate
  bool write_fd_shared = false;  // a duplicate, whose flags are the board's too
  int shared_flags = 0;
  bool in_shared = false;    // the read side's flags were changed as well (a socket)
  int in_flags = 0;
  bool have_modes = false;   // in_fd is a terminal: its modes, put back at the end
  termios saved{};
  bool taken = false;
};

// The inherited socket named by a drop file: an open descriptor, a connected stream socket.
// False with the reason for the sysop.
bool door_socket_usable(int fd, std::string* why);
// Standard input open for reading and standard output for writing.
bool door_stdio_usable(std::string* why);

// The line on the socket (telnet) or on standard I/O; nothing is changed yet.
void line_on_socket(DoorLine* line, int fd);
void line_on_stdio(DoorLine* line);

// Takes the line: a terminal in raw mode, a write descriptor that never blocks. Returns the
// descriptor to write to.
int line_take(DoorLine* line);
// Puts back what line_take changed; idempotent.
void line_give_back(DoorLine* line);

// What a read found.
enum class LineRead { data, nothing, gone };
// Reads what has arrived (never blocks after a poll said the line is readable).
LineRead line_read(DoorLine* line, char* buffer, size_t size, size_t* got);

// The signals that end a session: SIGHUP (the carrier), SIGTERM, SIGINT, SIGQUIT. They are held
// blocked and noted by a handler only while a wait's ppoll lets them in, so a wait never misses
// one; every other ending signal is caught as machine/end_signal.h does; SIGPIPE is ignored (a
// closed line shows as a write error). A crash puts the terminal's modes back before the
// signal goes on.
void door_signals_take(DoorLine* line);
// The signal noted, 0 when none.
int door_signal_noted();
// The mask a wait's ppoll runs with: the one from before door_signals_take.
const sigset_t* door_wait_mask();
