#include "system.h"

#include <cstdio>
#include <cstdlib>

namespace pelk {
namespace {
System* current = nullptr;
}

System& sys() {
  if (current == nullptr) {
    std::fputs("pelk: no system set\n", stderr);
    std::abort();
  }
  return *current;
}

void setSystem(System* system) {
  current = system;
}

System* currentSystem() {
  return current;
}

void endProgramNow() {
  sys().endProgram();
  throw ProgramEnd{};
}

}  // namespace pelk
