// The page's files, compiled into the program from web/page/ by tools/page_compiler: the
// server sends them as they stand and fetches nothing from anywhere else.
#pragma once
#include <cstddef>

struct PageFile {
  const char* path;          // "/page.js"
  const char* content_type;  // "text/javascript; charset=utf-8"
  const unsigned char* data;
  size_t size;
};

extern const PageFile page_files[];
extern const size_t page_file_count;

// The file at a request's path ("/" is "/index.html"), or null.
const PageFile* find_page_file(const char* path, size_t length);
