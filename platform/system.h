#pragma once
// What the program needs from the desktop it runs on: the event pump, the game window and
// what presents frames on it, the keyboard, the executable's folder, starting a program,
// message boxes, the clock and ending at once. One System serves the whole process: the real
// desktop (SDL + Qt) or a headless stand-in used by the tests and the replay tool.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct SDL_Window;

namespace pelk {

// The game's screen: the back buffer and every frame presented, in pixels.
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

// One byte per DirectInput key code; 0x80 for a key that is down, 0 for one that is up.
using KeyState = std::array<std::uint8_t, 256>;

// Thrown by the game's own code right after System::endProgram() has returned. The desktop's
// endProgram never returns; a test system records the end and returns, and this unwinds the
// game back to the runner so that nothing more of the ended program runs.
struct ProgramEnd {};

// A monotonic clock in seconds, and a sleep to an absolute time on it (frame pacing).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  virtual void sleepUntil(double t) = 0;
};

// The game window's events, delivered only inside System::DoEvents.
class GameViewEvents {
 public:
  virtual ~GameViewEvents() = default;
  // The pointer moved over the game window (`buttons`: the mask of those held, 1 left, 2 right,
  // 4 middle) or a button was pressed there (`button`: that one); `modifiers`: Shift 1, Ctrl 2,
  // Alt 4; x, y: the frame pixel under the pointer (outside the frame over the borders).
  virtual void pointerMoved(int buttons, int modifiers, float x, float y) = 0;
  virtual void pointerPressed(int button, int modifiers, float x, float y) = 0;
  // The window manager asked to close the game window (Alt+F4). (Signals end the program
  // wherever it is: lifecycle.h.)
  virtual void closeRequested() = 0;
};

// A top-level window as the display and the keyboard see it.
class Window {
 public:
  virtual ~Window() = default;
  virtual void Show() = 0;
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  // The SDL window behind it; nullptr for a headless window (the display then presents to
  // memory).
  virtual SDL_Window* sdl() = 0;
};

// Shows the game's frames on its window in full screen: kScreenW x kScreenH RGB565 frames,
// scaled nearest-neighbour to the screen with their aspect kept and black borders. Made once
// when the display is set up; destroying it gives the desktop back (leaves full screen).
class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Shows one frame: kScreenW x kScreenH pixels, rows `pitch` bytes apart. The first frame also
  // brings the window up. Throws std::runtime_error when the window is gone or showing fails.
  virtual void present(const std::uint16_t* pixels, int pitch) = 0;
  // True where present() waits for a retrace that beats at about 60 Hz.
  virtual bool followsRetrace() const = 0;
  // Leaves full screen; frames may still be presented.
  virtual void leaveFullScreen() = 0;
};

// The launcher as the game view sees it.
class LauncherView {
 public:
  virtual ~LauncherView() = default;
  virtual std::string Text1() const = 0;         // TIME SPEED, as typed (UTF-8)
  virtual std::string Text2() const = 0;         // COUNT SPEED, as typed (UTF-8)
  virtual std::string decimalPoint() const = 0;  // the user's decimal separator
  virtual void Show() = 0;
};

// The game view as the launcher sees it.
class GameViewHandle {
 public:
  virtual ~GameViewHandle() = default;
  // First call: opens the game view and runs the whole game inside the call. Later calls only
  // show the window that is already there.
  virtual void Show() = 0;
};

class System {
 public:
  virtual ~System() = default;

  // Runs every pending event of the program's windows (Qt's and SDL's); returns the number of
  // the program's windows that are open.
  virtual int DoEvents() = 0;

  // The borderless black game window "Form1", not yet shown; its events go to `events`.
  virtual std::unique_ptr<Window> createGameWindow(GameViewEvents& events) = 0;

  // Puts `window` in full screen and returns what presents frames on it. Throws
  // std::runtime_error when the display cannot be set up.
  virtual std::unique_ptr<FramePresenter> createPresenter(Window& window) = 0;

  // False when the keyboard cannot be read at all (no video/event subsystem).
  virtual bool keyboardAvailable() = 0;
  // A sample of every key now; all up while the game window lacks the keyboard focus.
  // False on failure.
  virtual bool keyboardState(KeyState& out) = 0;

  // Shows or hides the system mouse pointer.
  virtual void ShowCursor(bool show) = 0;

  // Full path of the running executable.
  virtual std::string exePath() = 0;
  // Folder that holds "gamedata/images": beside the executable if it is there, otherwise the
  // installed data folder.
  virtual std::string dataFolder() = 0;

  // Starts the program at `path` detached, with no shell and no arguments. False if it could
  // not be started.
  virtual bool startProgram(const std::string& path) = 0;
  // Opens an http(s) address in the user's browser; anything else is refused (false).
  virtual bool openUrl(const std::string& url) = 0;
  // A message box titled "pelk" with only an OK button; returns when it is confirmed.
  virtual void messageBox(const std::string& text) = 0;

  // Restores the display (through the hook below) and ends the process at once: no close
  // handler runs. A test system records the call and returns instead.
  virtual void endProgram() = 0;

  virtual Clock& clock() = 0;

  // Set by the display while it holds the screen, so that any end of the program gives the
  // desktop back first.
  void setRestoreHook(std::function<void()> hook) { restoreHook_ = std::move(hook); }

 protected:
  void runRestoreHook() {
    if (auto hook = std::exchange(restoreHook_, nullptr)) hook();
  }

 private:
  std::function<void()> restoreHook_;
};

// The process's one System. setSystem does not take ownership.
System& sys();
void setSystem(System* system);
System* currentSystem();  // nullptr when none is set

// Ends the program through sys(); never returns (throws ProgramEnd if the system returned).
[[noreturn]] void endProgramNow();

}  // namespace pelk
