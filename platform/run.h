// Running a program on the emulated PC: the thin mains call platform_main; tests call
// run_program with options of their own.
#pragma once
#include "platform/backend.h"
#include "platform/options.h"

struct Program {
  const char* name;      // "appform"
  void (*entry)();       // the program's main routine
  void (*reset)();       // puts the program's global records back to their start values
};

// Parses the command line, picks the back end, runs the program; returns the exit status.
int platform_main(int argc, char** argv, const Program& program);

// Runs the program once with the given options (the back end chosen as platform_main would).
// Returns the exit status; the end of the run is in *result when result is not null.
int run_program(const Program& program, const Options& options, RunResult* result = nullptr);

// The version both programs report.
extern const char* const kwz_version;
