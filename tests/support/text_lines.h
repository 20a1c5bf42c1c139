// Reads a small text file that a helper program appends to, as its lines
// without line ends (empty when the file does not exist yet).
#pragma once

#include <string>
#include <vector>

#include "test_files.h"

inline std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t byte : ReadBytes(path)) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (byte != '\r') {
            line += static_cast<char>(byte);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}
