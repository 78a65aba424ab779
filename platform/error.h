#pragma once
// The one way the program reports a failure: a PlatformError thrown by whatever could not be
// done (the keyboard, the display, the window system), caught where the game can tell the
// player; and warn() for what the player should know but the game survives, one line on stderr.
#include <stdexcept>
#include <string_view>

namespace pelk {

// A failing platform or display call; what() says what failed and why.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PlatformError "WHAT: WHY" ("WHAT" alone where `why` is empty), for example
// fail("Flip", SDL_GetError()).
[[noreturn]] void fail(std::string_view what, std::string_view why = {});

// Writes "pelk: LINE" and a newline to stderr, in one write.
void warn(std::string_view line);

// The status the program ends with when it ends by itself: 0, unless something it survived is
// to be told by it (2: a recording could not be read or written). Safe from any thread.
inline constexpr int kRecordingFailed = 2;
void setExitStatus(int status);
int exitStatus();

}  // namespace pelk
