// The recording on the loss of the X connection: Xlib calls its handler for a connection that
// is gone from inside the call that found it, on the game's thread, before the desktop's
// handler ends the program at once.
#include "app/recordfile.h"

// Xlib last: its macros (None, Bool, Status) clash with most other headers.
#include <X11/Xlib.h>

namespace pelk {
namespace {

Recorder* recording = nullptr;
XIOErrorHandler before = nullptr;

extern "C" int onConnectionLost(Display* display) {
  if (recording != nullptr) recording->stopFromOutside(GameEnd::LostDisplay);
  return before != nullptr ? before(display) : 0;
}

}  // namespace

void recordOnDisplayLoss(Recorder& recorder) {
  recording = &recorder;
  const XIOErrorHandler current = XSetIOErrorHandler(onConnectionLost);
  if (current != onConnectionLost) before = current;
}

}  // namespace pelk
