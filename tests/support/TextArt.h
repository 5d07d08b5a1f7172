// The text-art pictures of resources/pictures (toolbar strip, icons), read by the tests
// independently of the build's converter: each picture as its rows of colour letters.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> ReadArt(const std::string& name) {
  std::ifstream in(std::string(BRIMWICK_SOURCE_DIR) + "/resources/pictures/" + name);
  std::vector<std::vector<std::string>> pictures;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line.rfind("picture ", 0) == 0)
      pictures.emplace_back();
    else if (!pictures.empty())
      pictures.back().push_back(line);
  }
  return pictures;
}
