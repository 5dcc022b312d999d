// The application file's metadata tail on its own: takes the size of the text written so far
// to the open file, writes the record with the title, today's date and that size, and closes
// the file.
#pragma once

void append_metadata_tail();
