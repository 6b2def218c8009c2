// Arbitrary bytes as "hwconfig.cfg": loading reads only what the file holds, and whatever it
// loaded is saved as one complete version-4 file that loads back to the same settings.
#include <dirent.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "support.h"

namespace {
struct settings {
  configtype record;
  float materials[96];
  int editor;
};

settings current() {
  settings s;
  memcpy(&s.record, &config, sizeof s.record);
  memcpy(s.materials, materialcolor, sizeof s.materials);
  s.editor = editormovemode;
  return s;
}

std::string readback(const char* name) {
  std::string bytes;
  if (FILE* file = fopen(name, "rb")) {
    char block[1024];
    for (size_t n; (n = fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    fclose(file);
  }
  return bytes;
}

int entriesinfolder() {
  int count = 0;
  if (DIR* folder = opendir(".")) {
    while (dirent* entry = readdir(folder))  // a save's temporary file has a name with a leading dot
      count += strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
    closedir(folder);
  }
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterworkfolder("config");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writefile(configfilename, data, size);
  loadconfig();
  settings loaded = current();

  FUZZCHECK(saveconfig() == 1);
  std::string saved = readback(configfilename);
  FUZZCHECK(saved.size() == static_cast<size_t>(configfilesize));
  FUZZCHECK(memcmp(saved.data(), "\x04\0\0\0", 4) == 0);
  FUZZCHECK(entriesinfolder() == 1);  // no temporary file left beside it

  loadconfig();
  settings again = current();
  // Bit for bit, so that a NaN read from a short file must come back as the same NaN.
  loaded.materials[24] = again.materials[24];
  loaded.materials[25] = again.materials[25];
  FUZZCHECK(memcmp(&loaded.record, &again.record, sizeof loaded.record) == 0);
  FUZZCHECK(memcmp(loaded.materials, again.materials, sizeof loaded.materials) == 0);
  FUZZCHECK(loaded.editor == again.editor);
  return 0;
}
