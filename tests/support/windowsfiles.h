// windowsfiles.h: files as the Windows tests see them: attributes, UTF-8 names, a folder's state.
#pragma once
#include <filesystem>
#include <string>

std::filesystem::path utf8path(const std::string& path);  // a UTF-8 name as the system's own
bool setreadonly(const std::string& path, bool on);
bool sethidden(const std::string& path, bool on);
bool ishidden(const std::string& path);
bool makefolder(const std::string& path);           // UTF-8 name
std::string readutf8file(const std::string& path);  // the bytes of a file with a UTF-8 name; empty when missing
// Every entry under folder, one line each, sorted: name, kind, attributes and a file's bytes.
std::string folderstate(const std::string& folder);
