#include "desktop/desktop.h"

#include <SDL.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "desktop/windowmode.h"
#include "input/focus.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "launcher/titlebar.h"
#include "platform/datafolder.h"
#include "platform/error.h"
#include "platform/pathtext.h"
#include "platform/picture.h"
#include "present/presenter.h"
#include "process/exepath.h"
#include "process/filepages.h"
#include "process/lifecycle.h"
#include "process/spawn.h"

namespace pelk {
namespace {

class SteadyClock : public Clock {
 public:
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepUntil(double t) override {
    const auto when = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(t)));
    std::this_thread::sleep_until(when);
  }
};

class SdlWindow : public Window {
 public:
  SdlWindow(SDL_Window* w, GameViewEvents& events) : w_(w), events_(events) {}
  ~SdlWindow() override { SDL_DestroyWindow(w_); }
  // The window comes up with its first frame (the presenter maps it), so that the first thing
  // shown in full screen is that frame; once it has been up, Show brings it back at once.
  void Show() override {
    open_ = true;
    if (!presented()) return;
    SDL_ShowWindow(w_);
    SDL_RaiseWindow(w_);
  }
  void Close() override {
    passScreenToNextLauncher(w_);  // the launcher of the next game opens where this one was
    SDL_HideWindow(w_);
    open_ = false;
  }
  bool isOpen() const override { return open_; }
  SDL_Window* sdl() override { return w_; }
  GameViewEvents& events() { return events_; }
  Uint32 id() const { return SDL_GetWindowID(w_); }
  bool presented() {
    shownOnce_ = shownOnce_ || (SDL_GetWindowFlags(w_) & SDL_WINDOW_SHOWN) != 0;
    return shownOnce_;
  }

 private:
  bool shownOnce_ = false;
  SDL_Window* w_;
  GameViewEvents& events_;
  bool open_ = false;
};

// SDL's video driver is its Wayland one.
bool onWayland() {
  const char* video = SDL_GetCurrentVideoDriver();
  return video != nullptr && std::string_view(video) == "wayland";
}

// Mouse buttons as the game view's handlers number them.
int buttonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

int buttonsOf(Uint32 state) {
  return (state & SDL_BUTTON_LMASK ? 1 : 0) | (state & SDL_BUTTON_RMASK ? 2 : 0) |
         (state & SDL_BUTTON_MMASK ? 4 : 0);
}

// Shift 1, Ctrl 2, Alt 4.
int shiftOf(SDL_Keymod mod) {
  return (mod & KMOD_SHIFT ? 1 : 0) | (mod & KMOD_CTRL ? 2 : 0) | (mod & KMOD_ALT ? 4 : 0);
}

}  // namespace

struct DesktopSystem::Private {
  SteadyClock clock;
  bool sdlTried = false;
  bool sdlOk = false;
  SdlWindow* game = nullptr;  // owned by the game view
  Keyboard keyboard;

  // Where the frame is in the game window now, in the window's own coordinates (the pointer's).
  Letterbox picture() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(game->sdl(), &w, &h);
    return letterbox(w, h);
  }

  // Alt+Enter took the game window out of full screen.
  bool windowed = false;
  // An odd number of Alt+Enter in this pass: the other mode is asked for. However many come in
  // one pass, the mode changes at most once, after the pass's events.
  bool toggleAsked = false;
  bool cursorWanted = true;  // as the game last asked through ShowCursor
  int cursorShown = -1;      // as last set on SDL, -1 before the first

  // Where the pointer was when the program started, where the window system says. SDL reports
  // a pointer that has stayed there as moving when a window appears under it or changes its
  // place; none of that is a move of the player's, and the cursor square stays where the game
  // put it until the pointer has been somewhere else.
  std::optional<SDL_Point> pointerAtStart = pointerOnScreen(applicationDisplay());
  bool pointerMoved = false;

  bool playerMovedPointer() {
    if (!pointerMoved) {
      const std::optional<SDL_Point> now = pointerOnScreen(applicationDisplay());
      pointerMoved =
          !pointerAtStart || !now || now->x != pointerAtStart->x || now->y != pointerAtStart->y;
    }
    return pointerMoved;
  }

  // A move of the pointer over the game window, at (x, y) in window coordinates.
  void pointerMovedTo(Uint32 buttons, Sint32 x, Sint32 y) {
    if (playerMovedPointer()) {
      const FramePoint at = onFrame(x, y);
      game->events().pointerMoved(buttonsOf(buttons), shiftOf(SDL_GetModState()),
                                  static_cast<float>(at.x), static_cast<float>(at.y));
    }
    updateCursor();
  }

  void toggleWindowed() {
    if (game == nullptr) return;
    if (setWindowed(game->sdl(), !windowed)) {
      windowed = !windowed;
    } else {
      warn(std::string("cannot leave or enter full screen: ") + SDL_GetError());
    }
    updateCursor();
  }

  // The pointer the game hides shows again in a window wherever it is over a border rather
  // than over the picture.
  void updateCursor() {
    bool show = cursorWanted;
    if (!show && windowed && game != nullptr && SDL_GetMouseFocus() == game->sdl()) {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      show = !picture().contains(x, y);
    }
    if (cursorShown == static_cast<int>(show)) return;
    cursorShown = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  // A pointer event on the game window, at (x, y) in window coordinates: the frame pixel there.
  FramePoint onFrame(Sint32 x, Sint32 y) const { return picture().frameAt(x, y); }

  // In full screen the game window covers everything, so it must hold the keyboard, or Escape
  // would do nothing. Where no window manager gives it the focus (the manager was killed
  // mid-game) it takes the focus itself: at once when it loses the focus, and then every
  // kFocusCheckMs while it lacks it (a manager may take a moment to end).
  static constexpr Uint64 kFocusCheckMs = 250;
  Uint64 focusCheckedAt = 0;  // 0: check at the next pump
  bool focusTakenSaid = false;
  void keepKeyboard() {
    if (game == nullptr || windowed || !game->isOpen() || !game->presented() ||
        keyboard.focused()) {
      return;
    }
    const Uint64 now = SDL_GetTicks64();
    if (focusCheckedAt != 0 && now - focusCheckedAt < kFocusCheckMs) return;
    focusCheckedAt = now;
    if (takeFocusWithoutWindowManager(game->sdl()) && !std::exchange(focusTakenSaid, true)) {
      warn("no window manager gives the game window the keyboard; it took it itself");
    }
  }
};

DesktopSystem::DesktopSystem() : p_(std::make_unique<Private>()) {}

DesktopSystem::~DesktopSystem() {
  p_->keyboard.closeControllers();
  if (p_->sdlOk) SDL_Quit();
}

bool DesktopSystem::initSdl() {
  if (!p_->sdlTried) {
    p_->sdlTried = true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A click that gives the game window the focus is a click in the game all the same. SDL's
    // X11 driver otherwise drops a button press it handles within 10 ms of the window's focus
    // coming in, measured when it reads the two rather than when they happened: the focus that
    // comes with the game window's mapping and a click on MENU made meanwhile are read together
    // once SDL is done showing the window, and the click was lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // On a Wayland desktop the game window is a Wayland window, unless SDL_VIDEODRIVER says
    // otherwise (the variable outranks this hint); X11 remains the fallback.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
    p_->sdlOk = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!p_->sdlOk) warn(std::string("SDL: ") + SDL_GetError());
    watchDisplayConnection();
    // Controllers are a bonus: without them the keyboard game runs as ever.
    if (p_->sdlOk && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      warn(std::string("no game controllers: ") + SDL_GetError());
    }
  }
  return p_->sdlOk;
}

int DesktopSystem::DoEvents() {
  countPass();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (p_->sdlOk) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      SdlWindow* g = p_->game;
      p_->keyboard.handle(e, g == nullptr ? 0 : g->id());
      if (g == nullptr) continue;
      switch (e.type) {
        case SDL_MOUSEMOTION:
          if (e.motion.windowID == g->id()) {
            p_->pointerMovedTo(e.motion.state, e.motion.x, e.motion.y);
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.windowID == g->id()) {
            const FramePoint at = p_->onFrame(e.button.x, e.button.y);
            g->events().pointerPressed(buttonOf(e.button.button), shiftOf(SDL_GetModState()),
                                       static_cast<float>(at.x), static_cast<float>(at.y));
          }
          break;
        case SDL_KEYDOWN:
          // Beside the key scan, which still sees both keys: Alt+Enter toggles a window.
          if (e.key.windowID == g->id() && isWindowToggle(e.key) && g->presented()) {
            p_->toggleAsked = !p_->toggleAsked;
          }
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != g->id()) break;
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) g->events().closeRequested();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) p_->focusCheckedAt = 0;
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              e.window.event == SDL_WINDOWEVENT_ENTER) {
            p_->updateCursor();
          }
          break;
        case SDL_QUIT:  // the last window went (signals never get here: lifecycle.h)
          g->events().closeRequested();
          break;
        default:
          break;
      }
    }
    if (p_->toggleAsked) {
      p_->toggleAsked = false;
      p_->toggleWindowed();
    }
    p_->keepKeyboard();
  }
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) ++open;
  }
  if (p_->game != nullptr && p_->game->isOpen()) ++open;
  return open;
}

std::unique_ptr<Window> DesktopSystem::createGameWindow(GameViewEvents& events) {
  // What the start-up and the launcher read once is not needed while the game plays.
  releaseFilePages();
  if (!initSdl()) return nullptr;
  // Made full screen already, and in the place and at the size it has in full screen on the
  // monitor that holds most of the launcher: the window manager then maps it there at once,
  // where from a window of another size or place it would move it and resize it after mapping
  // it, showing for a moment whatever the window held (the screen under its first place, moved
  // along) and a frame drawn for the size before.
  SDL_Rect screen{0, 0, kScreenW, kScreenH};
  if (SDL_GetDisplayBounds(launcherDisplay(), &screen) != 0) {
    warn(std::string("SDL: ") + SDL_GetError());
  }
  Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (onWayland() && choosePresenter().kind == PresenterKind::kCpu) {
    flags |= shmPresenterWindowFlags();
  }
  SDL_Window* w = SDL_CreateWindow("Form1", screen.x, screen.y, screen.w, screen.h, flags);
  if (w == nullptr) {
    warn(std::string("SDL_CreateWindow: ") + SDL_GetError());
    return nullptr;
  }
  auto window = std::make_unique<SdlWindow>(w, events);
  p_->game = window.get();
  return window;
}

std::unique_ptr<FramePresenter> DesktopSystem::createPresenter(Window& window) {
  SDL_Window* w = window.sdl();
  if (w == nullptr) fail("SetDisplayMode: the game window has no SDL window");
  const PresenterChoice choice = choosePresenter();
  // Named for the pass report once made.
  const auto made = [](std::unique_ptr<FramePresenter> p, const char* name) {
    notePresenter(name);
    return p;
  };
  if (choice.kind == PresenterKind::kGpu) {
    // Unforced, a renderer that cannot be made or turns out to draw on the CPU (a software GL)
    // gives way to the CPU presenter.
    if (choice.forced) return made(createGpuPresenter(w, true, false), "gpu");
    try {
      if (auto p = createGpuPresenter(w, false, true)) return made(std::move(p), "gpu");
    } catch (const PlatformError& e) {
      warn(std::string("no GPU presenter (") + e.what() + "); presenting on the CPU");
    }
  }
  if (!onWayland()) return made(createCpuPresenter(w), "cpu");
  // SDL's wayland driver gives a window no surface of its own: the CPU's frames go into shared
  // memory there, or, unforced, through a renderer where the compositor takes none.
  if (choice.forced) return made(createShmPresenter(w), "shm");
  try {
    return made(createShmPresenter(w), "shm");
  } catch (const PlatformError& e) {
    warn(std::string("no shared-memory presenter (") + e.what() + "); presenting through SDL");
  }
  return made(createGpuPresenter(w, true, false), "gpu");
}

bool DesktopSystem::keyboardAvailable() {
  return initSdl();
}

bool DesktopSystem::keyboardState(KeyState& out) {
  out.fill(0);
  if (!p_->sdlOk) return false;
  p_->keyboard.sample(out);
  return true;
}

void DesktopSystem::ShowCursor(bool show) {
  p_->cursorWanted = show;
  if (p_->sdlOk) p_->updateCursor();
}

// The executable's path as the system gives it (in bytes on POSIX systems, see pathText): Qt's
// own answer is empty for a folder name that is not UTF-8.
std::string DesktopSystem::exePath() {
  return pathText(runningExecutable());
}

std::string DesktopSystem::dataFolder() {
  const std::filesystem::path exeDir = runningExecutable().parent_path();
  const std::string found = findDataFolder(exeDir);
  return found.empty() ? pathText(exeDir) : found;
}

bool DesktopSystem::startProgram(const std::string& path) {
  // The program itself, by its full path: no shell, no PATH look-up, no arguments, and none of
  // our descriptors.
  std::string why;
  if (startDetached(textPath(path), why)) return true;
  warn("cannot start " + path + ": " + why);
  return false;
}

namespace {

// Where there is no xdg-open, Qt looks for a browser itself and, finding none, prints a warning
// of its own before openUrl returns false; the launcher tells the player itself, in its own
// words, so that one is dropped. Every other message goes where it went before.
QtMessageHandler messagesBeforeOpenUrl = nullptr;
void dropNoBrowserWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("Unable to detect a web browser")))
    return;
  messagesBeforeOpenUrl(type, context, text);
}

}  // namespace

bool DesktopSystem::openUrl(const std::string& url) {
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https")) return false;
  messagesBeforeOpenUrl = qInstallMessageHandler(dropNoBrowserWarning);
  const bool opened = QDesktopServices::openUrl(u);
  qInstallMessageHandler(messagesBeforeOpenUrl);
  return opened;
}

void DesktopSystem::messageBox(const std::string& text) {
  warn(text);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  // Where the launcher draws its own title bar (Wayland, where the platform gives windows no
  // frame), the box gets the same bar: the launcher's icon, the title and a close box, dragged to
  // move; the box's text and button lie below it as they would below a frame.
  const bool ownTitleBar = TitleBar::drawnOn(QGuiApplication::platformName());
  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (ownTitleBar) flags |= Qt::FramelessWindowHint;
  QMessageBox box(QMessageBox::NoIcon, "pelk", QString::fromStdString(text), QMessageBox::Ok,
                  nullptr, flags);
  if (ownTitleBar) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      if (w != &box && !w->windowIcon().isNull()) {
        box.setWindowIcon(w->windowIcon());
        break;
      }
    }
    const QMargins m = box.contentsMargins();
    box.setContentsMargins(m.left(), m.top() + TitleBar::kHeight, m.right(), m.bottom());
    auto* bar = new TitleBar(&box);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);
  }
  box.exec();
}

void DesktopSystem::endProgram() {
  runRestoreHook();
  if (p_->sdlOk) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Quit();
  }
  endProcess();
}

Clock& DesktopSystem::clock() {
  return p_->clock;
}

}  // namespace pelk
