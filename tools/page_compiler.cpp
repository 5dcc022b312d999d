// Compiles the page's static files into a C++ source: each file's bytes as an array, and the
// table that hosts/web/page_files.h declares, with the content type from the file's extension.
// Usage: page_compiler OUT.cpp FILE...   (each served as /its-name)
#include <cstdio>
#include <string>

#include "tools/source_file.h"

namespace {

const char* content_type_of(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  return nullptr;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_compiler OUT.cpp FILE...\n");
    return 2;
  }
  std::string out = "// Made by tools/page_compiler from web/page/; not edited by hand.\n"
                    "#include \"hosts/web/page_files.h\"\n\n#include <cstring>\n\nnamespace {\n";
  std::string table = "const PageFile page_files[] = {\n";
  for (int i = 2; i < argc; ++i) {
    std::string bytes;
    if (!read_source_file(argv[i], &bytes)) return 1;
    const std::string name = base_name(argv[i]);
    const char* type = content_type_of(name);
    if (type == nullptr) {
      std::fprintf(stderr, "%s: no content type for this extension\n", argv[i]);
      return 1;
    }
    out += "const unsigned char file_" + std::to_string(i) + "[] = {";
    for (size_t k = 0; k < bytes.size(); ++k) {
      if (k % 20 == 0) out += "\n ";
      out += " " + std::to_string(static_cast<unsigned char>(bytes[k])) + ",";
    }
    out += " 0};\n";
    table += "    {\"/" + name + "\", \"" + type + "\", file_" + std::to_string(i) + ", " +
             std::to_string(bytes.size()) + "},\n";
  }
  out += "}  // namespace\n\n" + table + "};\nconst size_t page_file_count = " + std::to_string(argc - 2) +
         ";\n\n"
         "const PageFile* find_page_file(const char* path, size_t length) {\n"
         "  if (length == 1 && path[0] == '/') return find_page_file(\"/index.html\", 11);\n"
         "  for (size_t i = 0; i < page_file_count; ++i)\n"
         "    if (std::strlen(page_files[i].path) == length && std::memcmp(page_files[i].path, path, length) == 0)\n"
         "      return &page_files[i];\n"
         "  return nullptr;\n"
         "}\n";
  return write_output_file(argv[1], out) ? 0 : 1;
}
