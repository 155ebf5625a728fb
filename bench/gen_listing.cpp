// gen_listing OUT [LINES [AREAS]]: writes a large listing for the
// benchmarks (default 2000000 lines in 20000 areas, marker "Zone").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listing_gen.h"

namespace {

constexpr const char* kUsage =
    "usage: gen_listing OUT [LINES [AREAS]]\n"
    "Writes a listing of LINES lines (default 2000000) in AREAS areas\n"
    "(default 20000), marker \"Zone\", to the file OUT.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // An option mistyped must not become a file of that name.
  if (argv[1][0] == '-') {
    std::fprintf(stderr, "gen_listing: %s: not an output file (write ./%s for that name)\n",
                 argv[1], argv[1]);
    return 2;
  }
  long lines = argc > 2 ? std::atol(argv[2]) : 2000000;
  long areas = argc > 3 ? std::atol(argv[3]) : 20000;
  if (lines < 4 || areas < 1 || areas > lines) {
    std::fprintf(stderr, "gen_listing: need 1 <= AREAS <= LINES and LINES >= 4\n");
    return 2;
  }
  if (!gen::WriteListing(argv[1], lines, areas)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
