// Ctrl+Break while the break check is on: the next key read or write ends the program.
#pragma once

void check_break();
