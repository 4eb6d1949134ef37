// Loses a block of memory and ends with 0, or with "free" frees it first: a leak the sanitizer
// options must still report.
#include <cstdlib>
#include <cstring>

namespace {
void* volatile held;
}

int main(int argc, char** argv) {
  held = std::malloc(4096);
  if (argc > 1 && std::strcmp(argv[1], "free") == 0) std::free(held);
  held = nullptr;
  return 0;
}
