// Who is at the other end of the line, when a host knows it: the caller's alias from a board's
// drop file. The forms take it as the first value of the field that asks for the caller's
// handle; for a run without a caller it is empty and the forms start as they always do.
#pragma once

// The most of an alias that is kept; longer ones are cut.
constexpr int caller_alias_capacity = 64;

// Sets the alias for the runs that follow (null or "" for none). The run sequence sets it at
// every start from the run's settings.
void set_caller_alias(const char* given);
// The alias as code page 437 bytes, NUL-terminated; "" when there is none.
const char* caller_alias();
