// tempfolder.cpp: temporary folders and whole-file helpers for tests.
#include "tempfolder.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
// Windows: a folder of a fresh random name under the user's temporary folder. Its path is UTF-8
// with '/', as the framework takes paths there, whatever letters the user's name holds.
std::filesystem::path systempath(const std::string& path) {
  // Copying into char8_t makes the library read the bytes as UTF-8; from plain char it would take
  // them in the system's code page.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

namespace {
// The reverse of systempath, with '/' as the separator, so that previous and path can go back
// through it.
std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}
}  // namespace

tempfolder::tempfolder() {
  std::error_code error;
  previous = utf8(std::filesystem::current_path(error));
  std::random_device noise;
  for (int attempt = 0; attempt < 100 && path.empty(); attempt++) {
    std::string name = utf8(std::filesystem::temp_directory_path());
    // The system's folder may come with a trailing separator: "C:/Temp/" is cut to "C:/Temp"
    // before the name is added.
    if (!name.empty() && name.back() == '/') name.pop_back();
    name += "/vantorel-test-" + std::to_string(noise());
    // create_directory returns false when the folder already exists, so a name that is taken leads
    // to another try. path is set only for a folder made here, as the destructor deletes
    // everything in it.
    if (std::filesystem::create_directory(systempath(name), error)) path = name;
  }
  if (path.empty()) ADD_FAILURE() << "cannot make a temporary folder";
  std::filesystem::current_path(systempath(path), error);
  if (error) ADD_FAILURE() << "cannot enter " << path;
}

tempfolder::~tempfolder() {
  std::error_code error;
  // Leave the folder first: Windows does not remove a directory that is some process's current
  // one.
  if (!previous.empty()) std::filesystem::current_path(systempath(previous), error);
  if (error) ADD_FAILURE() << "chdir back";
  // A separate code, never looked at: leftovers that cannot be deleted do not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(systempath(path), ignored);
}

std::string readwholefile(const std::string& path) {
  std::ifstream in(systempath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writewholefile(const std::string& path, const std::string& bytes) {
  std::ofstream out(systempath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}
#else
std::filesystem::path systempath(const std::string& path) {
  return path;
}

tempfolder::tempfolder() {
  char cwd[PATH_MAX];
  // When getcwd fails, previous stays empty and the destructor skips the way back.
  if (getcwd(cwd, sizeof cwd)) previous = cwd;
  std::string templ = std::filesystem::temp_directory_path().string() + "/vantorel-test-XXXXXX";
  // mkdtemp creates the folder and writes its unique name over the X's in templ itself, so path
  // can be copied only afterwards.
  if (!mkdtemp(templ.data())) ADD_FAILURE() << "mkdtemp failed";
  path = templ;
  if (chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
}

tempfolder::~tempfolder() {
  if (!previous.empty() && chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back";
  std::error_code ignored;
  // A test may have taken the owner's rights from the folder; without write and search permission
  // its entries could not be removed. Only the folder itself is restored, not those below it.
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
#endif
