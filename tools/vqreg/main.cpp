// vqreg: import, export, query, add and delete on the registry hive of $VQ_PREFIX.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "vqreg.h"

int main(int argc, char** argv) {
  try {
    return vqreg::Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::exception& e) {
    // Running out of memory (a huge input file) is the one failure that ends in an exception; the open
    // transaction was rolled back on the way out.
    fprintf(stderr, "vqreg: %s; nothing was written\n", e.what());
    return vqreg::ExitBadInput;
  }
}
