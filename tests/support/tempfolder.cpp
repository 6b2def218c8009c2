// tempfolder.cpp: temporary folders and whole-file helpers for tests.
#include "tempfolder.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

tempfolder::tempfolder() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) previous = cwd;
  std::string templ = std::filesystem::temp_directory_path().string() + "/vantorel-test-XXXXXX";
  if (!mkdtemp(templ.data())) ADD_FAILURE() << "mkdtemp failed";
  path = templ;
  if (chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
}

tempfolder::~tempfolder() {
  if (!previous.empty() && chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back";
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::string readwholefile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writewholefile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}
