// The application file's metadata tail on its own: measures the text file that the handle is
// bound to and appends the record with the title, today's date and that size.
#pragma once

void append_metadata_tail();
