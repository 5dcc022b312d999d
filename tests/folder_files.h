// What a folder holds, for the tests that check what a run left there: every name, and the
// hidden names, under which a file stands while it is written (a temporary file that is either
// renamed over its name or removed: after any end of a run, none may be left).
#pragma once
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<std::string> folder_names(const std::string& folder = ".") {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> hidden_names(const std::string& folder = ".") {
  std::vector<std::string> hidden;
  for (const std::string& name : folder_names(folder))
    if (name[0] == '.') hidden.push_back(name);
  return hidden;
}
