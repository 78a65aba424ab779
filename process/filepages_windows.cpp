// Windows: the system offers no release of only the file-backed pages a process has read (its
// working-set trim takes every page, written and anonymous ones too), so nothing is done.
#include "process/filepages.h"

namespace pelk {

void releaseFilePages() {}

}  // namespace pelk
