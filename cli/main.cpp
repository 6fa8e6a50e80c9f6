// orvexs-cli: the headless front end. Argument parsing and printing only.
#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvexs-cli compile INPUT\n");
    return 2;
  }
  std::fprintf(stderr, "orvexs-cli: unknown command '%s'\n", argv[1]);
  return 2;
}
