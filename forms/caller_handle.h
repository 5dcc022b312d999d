// The first value of a form's handle field when the run knows its caller (a board's door): the
// caller's alias as the field editor would have stored it typed, in the house style and cut to
// the field's width. Empty when there is no caller, so the form starts blank as ever.
#pragma once
#include <cstdint>

#include "console/kstring.h"

KString caller_handle(int16_t width);
