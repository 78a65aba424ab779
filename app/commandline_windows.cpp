// The help's lines about Windows, whose desktop is always there.
#include "app/commandline.h"

namespace pelk {

const char* systemHelp() {
  return "It runs on 64-bit Windows 10 from version 1703 on, and on Windows 11.\n";
}

}  // namespace pelk
