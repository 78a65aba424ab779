// pelk: opens the launcher; the launcher opens the game view.
#include <cstdio>

int main() {
  std::fputs("pelk: the launcher is not built yet\n", stderr);
  return 1;
}
