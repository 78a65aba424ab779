// Prints replay/printable_table.h from ICU's general categories:
//
//   build/test/tests/replay/printable-table | clang-format > replay/printable_table.h
//
// (replayscript_test's Printable.KeepsWhatIcuCallsPrintable holds the table to ICU.)
#include <unicode/uchar.h>

#include <cstdint>
#include <cstdio>

int main() {
  constexpr std::uint32_t kKept =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK;
  std::printf(
      "#pragma once\n"
      "// The characters printable() keeps: Unicode %s's letters, marks, numbers, punctuation,\n"
      "// symbols and spaces (general categories L, M, N, P, S and Zs), as runs of code points.\n"
      "// Made by tests/replay/printable_table.cpp from ICU %s; not to be edited by hand.\n"
      "namespace pelk {\n\n"
      "struct PrintableRun {\n  char32_t first, last;\n};\n\n"
      "inline constexpr PrintableRun kPrintableRuns[] = {\n",
      U_UNICODE_VERSION, U_ICU_VERSION);
  bool in = false;
  UChar32 first = 0;
  // The loop goes one step past the last code point, 0x10FFFF. That extra step is never kept, so a
  // run still open there is closed and printed inside the loop.
  for (UChar32 c = 0; c <= 0x110000; ++c) {
    const bool kept = c <= 0x10FFFF && (U_GET_GC_MASK(c) & kKept) != 0;
    if (kept && !in) first = c;
    // The run ends at the character before c: space to ~ are kept and 0x7f is not, so {0x20, 0x7e}
    // is printed when c reaches 0x7f.
    if (!kept && in)
      std::printf("{0x%x, 0x%x},\n", static_cast<unsigned>(first), static_cast<unsigned>(c - 1));
    in = kept;
  }
  std::printf("};\n\n}  // namespace pelk\n");
}
