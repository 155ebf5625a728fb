#include <cstdio>

int main() {
  std::puts("vorlix: not yet assembled");
  return 0;
}
