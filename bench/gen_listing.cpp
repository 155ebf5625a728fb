// gen_listing OUT [LINES [AREAS]]: writes a large listing for the
// benchmarks (default 2000000 lines in 20000 areas, marker "Zone").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "listing_gen.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: gen_listing OUT [LINES [AREAS]]\n");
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
