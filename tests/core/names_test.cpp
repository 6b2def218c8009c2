// names_test.cpp: how a name is shown when it reaches a terminal, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "core/core.h"

namespace {

struct NameCase {
  const char* what;
  std::string name;
  const char* shown;
};

// Every C0 byte with a letter of its own, the edges of the C1 range and of the bidirectional
// controls on both sides, and bytes that are no UTF-8 at all.
TEST(PrintableName, EscapesEveryControlAndNothingElse) {
  const NameCase cases[] = {
      {"plain text", "hwconfig.cfg", "hwconfig.cfg"},
      {"a backslash", "a\\b", "a\\\\b"},
      {"the lettered C0 bytes", "0\a1\b2\t3\n4\v5\f6\r7", "0\\a1\\b2\\t3\\n4\\v5\\f6\\r7"},
      {"v and f", "v\vf\f.cfg", "v\\vf\\f.cfg"},
      {"NUL", std::string("a\0b", 3), "a\\000b"},
      {"ESC and the bytes around the letters", "\x1b[31m\x06\x0e\x1f", "\\033[31m\\006\\016\\037"},
      {"DEL", "x\x7fy", "x\\177y"},
      {"U+0080, the first C1", "\xc2\x80", "\\302\\200"},
      {"U+009B, CSI",
       "\xc2\x9b"
       "2J",
       "\\302\\2332J"},
      {"U+009F, the last C1", "\xc2\x9f", "\\302\\237"},
      {"U+00A0, past C1", "\xc2\xa0", "\xc2\xa0"},
      {"U+00E9", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"U+061C, arabic letter mark", "\xd8\x9c", "\\330\\234"},
      {"U+061B, beside it", "\xd8\x9b", "\xd8\x9b"},
      {"U+200D, before the marks", "\xe2\x80\x8d", "\xe2\x80\x8d"},
      {"U+200E and U+200F", "\xe2\x80\x8e\xe2\x80\x8f", "\\342\\200\\216\\342\\200\\217"},
      {"U+2029, before the embeddings", "\xe2\x80\xa9", "\xe2\x80\xa9"},
      {"U+202A, the first embedding", "\xe2\x80\xaa", "\\342\\200\\252"},
      {"U+202E, right-to-left override", "cfg.\xe2\x80\xaetxt", "cfg.\\342\\200\\256txt"},
      {"U+202F, past the overrides", "\xe2\x80\xaf", "\xe2\x80\xaf"},
      {"U+2065, before the isolates", "\xe2\x81\xa5", "\xe2\x81\xa5"},
      {"U+2066, the first isolate", "\xe2\x81\xa6", "\\342\\201\\246"},
      {"U+2069, the pop of an isolate", "\xe2\x81\xa9", "\\342\\201\\251"},
      {"U+206A, past the isolates", "\xe2\x81\xaa", "\xe2\x81\xaa"},
      {"a byte that starts nothing", "\xff", "\\377"},
      {"a sequence cut short", "\xe2\x80", "\\342\\200"},
      {"an overlong slash", "\xc0\xaf", "\\300\\257"},
  };
  for (const auto& c : cases) EXPECT_EQ(printablename(c.name), c.shown) << c.what;
}

}  // namespace
