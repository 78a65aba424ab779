#include "desktop/windowmode.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "input/pointer.h"
#include "platform/numconv.h"
#include "platform/system.h"

namespace pelk {

SDL_Point windowedSize(int screenW, int screenH) {
  constexpr std::int64_t kW = kScreenW, kH = kScreenH;
  // 640 k <= 0.9 W, in whole numbers: 10 * 640 k <= 9 W.
  const std::int64_t byW = 9 * static_cast<std::int64_t>(std::max(screenW, 0)) / (10 * kW);
  const std::int64_t byH = 9 * static_cast<std::int64_t>(std::max(screenH, 0)) / (10 * kH);
  const int k = static_cast<int>(std::max<std::int64_t>(1, std::min(byW, byH)));
  return {static_cast<int>(kW) * k, static_cast<int>(kH) * k};
}

bool isWindowToggle(const SDL_KeyboardEvent& key) {
  const bool enter =
      key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
  const auto mod = static_cast<unsigned>(key.keysym.mod);
  return key.type == SDL_KEYDOWN && key.repeat == 0 && enter && (mod & KMOD_ALT) != 0 &&
         (mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

bool setWindowed(SDL_Window* window, bool windowed) {
  if (!windowed) {
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowBordered(window, SDL_FALSE);
    return setFullscreenKeepingPointer(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  SDL_Rect screen{0, 0, kScreenW, kScreenH};
  SDL_GetDisplayBounds(display, &screen);
  const SDL_Point size = windowedSize(screen.w, screen.h);
  if (setFullscreenKeepingPointer(window, 0) != 0) return false;
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowSize(window, size.x, size.y);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return true;
}

int displayHoldingMost(const SDL_Rect& r, const std::vector<SDL_Rect>& displays) {
  int best = -1;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    SDL_Rect common{};
    if (SDL_IntersectRect(&r, &displays[i], &common) == SDL_FALSE) continue;
    const std::int64_t area = static_cast<std::int64_t>(common.w) * common.h;
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best;
}

SDL_Rect devicePixels(const SDL_Rect& r, SDL_Point corner, double ratio) {
  // Each edge from the corner, so that a rectangle's size is that of its edges.
  const auto device = [ratio](int from, double edge) {
    return static_cast<double>(round32(from + (edge - from) * ratio));
  };
  const double left = device(corner.x, r.x), top = device(corner.y, r.y);
  const double right = device(corner.x, static_cast<double>(r.x) + r.w);
  const double bottom = device(corner.y, static_cast<double>(r.y) + r.h);
  return {round32(left), round32(top), round32(right - left), round32(bottom - top)};
}

namespace {

std::vector<SDL_Rect> displayBounds() {
  std::vector<SDL_Rect> bounds(static_cast<std::size_t>(std::max(SDL_GetNumVideoDisplays(), 0)));
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    if (SDL_GetDisplayBounds(static_cast<int>(i), &bounds[i]) != 0) bounds[i] = SDL_Rect{};
  }
  return bounds;
}

// The SDL display that shows `screen`: the one at the screen's top-left corner, which Qt keeps
// in the window system's pixels whatever the device pixel ratio. -1 where there is none.
int displayOf(const QScreen* screen, const std::vector<SDL_Rect>& displays) {
  if (screen == nullptr) return -1;
  const QPoint corner = screen->geometry().topLeft();
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (displays[i].w > 0 && displays[i].x == corner.x() && displays[i].y == corner.y()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The launcher: the program's visible top-level window (message boxes are dialogs).
QWidget* launcherWindow() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::Window) return w;
  }
  return nullptr;
}

}  // namespace

int launcherDisplay() {
  const QWidget* launcher = launcherWindow();
  const std::vector<SDL_Rect> displays = displayBounds();
  if (launcher == nullptr || displays.size() < 2) return 0;
  const QScreen* screen = launcher->screen();
  int display = -1;
  // A Wayland client is never told where its windows are, only which screens they are on.
  if (screen != nullptr && !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    const QRect frame = launcher->frameGeometry();
    const QPoint corner = screen->geometry().topLeft();
    display = displayHoldingMost(devicePixels({frame.x(), frame.y(), frame.width(), frame.height()},
                                              {corner.x(), corner.y()}, screen->devicePixelRatio()),
                                 displays);
  }
  if (display < 0) display = displayOf(screen, displays);
  return std::max(display, 0);
}

void passScreenToNextLauncher(SDL_Window* window) {
  // With one monitor the launcher opens where it always does.
  const int display = SDL_GetWindowDisplayIndex(window);
  const std::vector<SDL_Rect> displays = displayBounds();
  if (display < 0 || displays.size() < 2 ||
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return;
  }
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (displayOf(screen, displays) == display && !screen->name().isEmpty()) {
      qputenv("PELK_LAUNCHER_SCREEN", screen->name().toUtf8());
      return;
    }
  }
}

}  // namespace pelk
