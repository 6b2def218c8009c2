// tempfolder.h: a fresh temporary folder that is the working directory while the object lives.
#pragma once
#include <filesystem>
#include <string>

struct tempfolder {
  std::string path;  // absolute
  std::string previous;
  tempfolder();
  ~tempfolder();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// A path as the framework takes it (UTF-8 on Windows, bytes elsewhere) as std::filesystem takes it.
std::filesystem::path systempath(const std::string& path);
std::string readwholefile(const std::string& path);                      // empty when missing
void writewholefile(const std::string& path, const std::string& bytes);  // aborts the test on failure
