#pragma once
// Text from outside the program (a script's line, a file name, an argument) made safe to show
// on a terminal, so that no byte of it can act as a control or escape sequence there.
#include <string>
#include <string_view>

namespace pelk {

// Valid UTF-8 characters that are letters, marks, numbers, punctuation, symbols or spaces
// (Unicode 15.0's general categories L, M, N, P, S and Zs, printable_table.h: Korean, accented
// letters and the ASCII space stay as they are) are kept, a backslash becomes \\, and every
// other byte becomes \xHH (two lowercase hex digits): controls such as ESC (\x1b), tab and
// line ends, DEL, the C1 controls, format characters (the bidirectional ones among them),
// private-use and unassigned characters, and bytes that are not UTF-8.
std::string printable(std::string_view text);

}  // namespace pelk
