// The shared-memory presenter for SDL's Wayland driver, which gives a window no surface of its
// own to draw into: the frame scaled nearest-neighbour into wl_shm buffers of the window's size
// in pixels, with no renderer and no GL context.
//
// The frames go to a surface of the presenter's own, a desynchronised subsurface of SDL's that
// covers the whole window (the borders are drawn into its buffers): its commits show at once,
// and SDL's own damage of its surface never costs a repaint. The pointer passes through it to
// SDL's surface. SDL's surface holds one black buffer of the window's size, committed again after
// every size change and every show (SDL takes the buffer off when it shows or hides the window).
//
// The presenter's objects have an event queue of their own, read without waiting at each
// present; nothing waits for the compositor during play. A buffer is the compositor's from its
// commit to its release; with every buffer held, a frame is dropped (BufferRows).
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/scaler.h"
#include "present/presenter.h"
#include "present/presenting.h"
#include "present/rowdamage.h"

namespace pelk {
namespace {

using presenting::leaveFullScreenOf;
using presenting::mapForFirstFrame;

// Buffers of one window size at the most: one on screen, one the compositor may still read,
// one to draw into.
constexpr int kMaxBuffers = 3;
// A window side beyond this is refused rather than mapped.
constexpr int kMaxSide = 16384;

std::string errnoText() {
  return std::strerror(errno);
}

// One buffer of XRGB8888 pixels in shared memory, black when made.
class ShmBuffer {
 public:
  ShmBuffer(wl_shm* shm, int w, int h) : w_(w), h_(h), stride_(w * 4) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
      fail("Flip: no buffer for a window of " + std::to_string(w) + " x " + std::to_string(h));
    }
    size_ = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(h);
    const int fd = memfd_create("pelk-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) fail("Flip: memfd_create", errnoText());
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
      const std::string why = errnoText();
      close(fd);
      fail("Flip: ftruncate", why);
    }
    // The compositor maps it too: it may rely on its size staying.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    pixels_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels_ == MAP_FAILED) {
      const std::string why = errnoText();
      close(fd);
      fail("Flip: mmap", why);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, w, h, stride_, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps the memory
    close(fd);
    static const wl_buffer_listener kListener = {&ShmBuffer::onRelease};
    wl_buffer_add_listener(buffer_, &kListener, this);
  }
  ~ShmBuffer() {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    munmap(pixels_, size_);
  }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  void* pixels() const { return pixels_; }
  int stride() const { return stride_; }
  int w() const { return w_; }
  int h() const { return h_; }
  bool busy() const { return busy_; }
  // Committed: the compositor's until it releases it, which is told to `rows` as buffer `slot`
  // (nothing is told with no `rows`).
  void committed() { busy_ = true; }
  void belongTo(BufferRows* rows, int slot) {
    rows_ = rows;
    slot_ = slot;
  }
  // The connection is gone, and its objects with it: only the memory is left to free.
  void abandon() { buffer_ = nullptr; }

 private:
  static void onRelease(void* data, wl_buffer* /*buffer*/) {
    auto* b = static_cast<ShmBuffer*>(data);
    b->busy_ = false;
    if (b->rows_ != nullptr) b->rows_->released(b->slot_);
  }

  int w_, h_, stride_;
  std::size_t size_ = 0;
  void* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
  BufferRows* rows_ = nullptr;
  int slot_ = -1;
};

// Damages the whole of `s`, in any version of wl_surface.
void damageAll(wl_surface* s) {
  wl_surface_damage(s, 0, 0, INT32_MAX, INT32_MAX);
}

class ShmPresenter : public FramePresenter {
 public:
  explicit ShmPresenter(SDL_Window* w) {
    windowId_ = SDL_GetWindowID(w);
    if (windowId_ == 0) fail("SetDisplayMode", SDL_GetError());
    if (SDL_GetRenderer(w) != nullptr) fail("SetDisplayMode: the window already has a renderer");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE) fail("SetDisplayMode", SDL_GetError());
    if (info.subsystem != SDL_SYSWM_WAYLAND) fail("SetDisplayMode: not a Wayland window");
    display_ = info.info.wl.display;
    parent_ = info.info.wl.surface;
    try {
      setUp();
    } catch (...) {
      tearDown();
      throw;
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      const std::string why = SDL_GetError();
      tearDown();
      fail("SetDisplayMode", why);
    }
    SDL_AddEventWatch(&ShmPresenter::watch, this);
  }
  ~ShmPresenter() override {
    SDL_DelEventWatch(&ShmPresenter::watch, this);
    leaveFullScreen();
    tearDown();
  }
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  void present(const std::uint16_t* pixels, int pitch) override {
    SDL_Window* w = SDL_GetWindowFromID(windowId_);
    if (w == nullptr) fail("Flip: the game window is gone");
    mapForFirstFrame(w, first_);
    if ((SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) == 0) return;  // nothing shows it
    dispatchOwn();
    reapRetired();
    if (!fitWindow(w)) return;
    if (!parentReady_) showBackdrop();
    const BufferRows::Step step = rows_.next(hashRows(pixels, pitch));
    if (step.kind != BufferRows::Step::Kind::kDraw) return;  // shown already, or dropped
    if (step.fresh) {
      buffers_.push_back(std::make_unique<ShmBuffer>(shm_, bufW_, bufH_));
      buffers_.back()->belongTo(&rows_, step.buffer);
    }
    ShmBuffer& b = *buffers_[static_cast<std::size_t>(step.buffer)];
    for (const RowRun& r : step.draw) {
      scaler_.scale(pixels, pitch, b.pixels(), b.stride(), r.first, r.end);
    }
    wl_surface_attach(child_, b.buffer(), 0, 0);
    const Letterbox& box = scaler_.box();
    if (step.whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(child_)) < 4) {
      damageAll(child_);
    } else {
      for (const RowRun& r : step.damage) {
        const RowRun out = outputRows(box, r);
        wl_surface_damage_buffer(child_, box.x, out.first, box.w, out.end - out.first);
      }
    }
    wl_surface_commit(child_);
    b.committed();
    wl_display_flush(display_);
  }
  bool followsRetrace() const override { return false; }
  void leaveFullScreen() override { leaveFullScreenOf(windowId_); }

 private:
  static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* iface,
                       std::uint32_t version) {
    auto* p = static_cast<ShmPresenter*>(data);
    const auto bind = [&](const wl_interface& i, std::uint32_t upTo) {
      return wl_registry_bind(registry, name, &i, std::min(version, upTo));
    };
    if (std::strcmp(iface, wl_shm_interface.name) == 0 && p->shm_ == nullptr) {
      p->shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    } else if (std::strcmp(iface, wl_compositor_interface.name) == 0 && !p->compositor_) {
      p->compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    } else if (std::strcmp(iface, wl_subcompositor_interface.name) == 0 && !p->subcompositor_) {
      p->subcompositor_ = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    }
  }
  static void onGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

  // Notes, as SDL sends it, that SDL took its surface's buffer off: it shows or hides the window.
  static int SDLCALL watch(void* self, SDL_Event* e) {
    auto* p = static_cast<ShmPresenter*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == p->windowId_ &&
        (e->window.event == SDL_WINDOWEVENT_SHOWN || e->window.event == SDL_WINDOWEVENT_HIDDEN)) {
      p->parentReady_ = false;
    }
    return 0;
  }

  void setUp() {
    // The globals, and so every object made from them, on the presenter's own queue: SDL's pump
    // never runs their listeners, and reading this queue runs none of SDL's.
    queue_ = wl_display_create_queue(display_);
    wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (queue_ == nullptr || wrapper_ == nullptr) fail("SetDisplayMode: no Wayland event queue");
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    static const wl_registry_listener kListener = {&ShmPresenter::onGlobal,
                                                   &ShmPresenter::onGlobalRemove};
    wl_registry_add_listener(registry_, &kListener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0) {
      fail("SetDisplayMode: the Wayland connection", errnoText());
    }
    if (shm_ == nullptr || compositor_ == nullptr || subcompositor_ == nullptr) {
      fail("SetDisplayMode: the compositor offers no wl_shm or no wl_subcompositor");
    }
    child_ = wl_compositor_create_surface(compositor_);
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, child_, parent_);
    wl_subsurface_set_desync(subsurface_);
    wl_subsurface_set_position(subsurface_, 0, 0);
    wl_region* none = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(child_, none);
    wl_region_destroy(none);
    wl_display_flush(display_);
  }

  // Destroys the presenter's Wayland objects, the subsurface first; none once SDL has closed
  // its connection, which took them with it.
  void tearDown() {
    if (display_ == nullptr) return;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
      for (auto* list : {&buffers_, &retired_}) {
        for (auto& b : *list) b->abandon();
      }
      if (backdrop_) backdrop_->abandon();
      display_ = nullptr;
      return;
    }
    buffers_.clear();
    retired_.clear();
    backdrop_.reset();
    if (subsurface_ != nullptr) wl_subsurface_destroy(subsurface_);
    if (child_ != nullptr) wl_surface_destroy(child_);
    if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    subsurface_ = nullptr;
    child_ = nullptr;
    subcompositor_ = nullptr;
    compositor_ = nullptr;
    shm_ = nullptr;
    registry_ = nullptr;
    wrapper_ = nullptr;
    queue_ = nullptr;
    wl_display_flush(display_);
    display_ = nullptr;
  }

  // Runs the listeners of the presenter's queue on what the compositor has sent, reading the
  // connection only if something is there: SDL's events stay queued for its pump.
  void dispatchOwn() {
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
      if (wl_display_dispatch_queue_pending(display_, queue_) < 0) connectionFailed();
    }
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
      if (wl_display_read_events(display_) < 0) connectionFailed();
    } else {
      wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) connectionFailed();
  }
  [[noreturn]] void connectionFailed() {
    fail("Flip: the Wayland connection", std::strerror(wl_display_get_error(display_)));
  }

  // Buffers of an old size go once the compositor has let them go.
  void reapRetired() {
    std::erase_if(retired_, [](const std::unique_ptr<ShmBuffer>& b) { return !b->busy(); });
  }

  // Follows the window's size: the child covers the window, in buffers of its size in pixels
  // (points times the output's scale). False while the window has no size.
  bool fitWindow(SDL_Window* w) {
    int pxW = 0, pxH = 0, ptW = 0, ptH = 0;
    SDL_GetWindowSizeInPixels(w, &pxW, &pxH);
    SDL_GetWindowSize(w, &ptW, &ptH);
    if (pxW <= 0 || pxH <= 0 || ptW <= 0 || ptH <= 0) return false;
    const int scale = std::max(1, pxW / ptW);
    if (pxW == winW_ && pxH == winH_ && ptW == ptW_ && ptH == ptH_) return true;
    if (!scaler_.setTarget(ptW * scale, ptH * scale, kXrgb)) {
      fail("Flip: no picture for a window of " + std::to_string(pxW) + " x " + std::to_string(pxH));
    }
    for (auto& b : buffers_) {
      b->belongTo(nullptr, -1);
      retired_.push_back(std::move(b));
    }
    buffers_.clear();
    rows_ = BufferRows(kMaxBuffers);
    winW_ = pxW;
    winH_ = pxH;
    ptW_ = ptW;
    ptH_ = ptH;
    scale_ = scale;
    bufW_ = ptW * scale;
    bufH_ = ptH * scale;
    parentReady_ = false;
    reapRetired();
    return true;
  }

  // SDL's surface: a black buffer of the window's size, committed with the child's place and
  // scale; the child is then shown anew.
  void showBackdrop() {
    if (!backdrop_ || backdrop_->w() != winW_ || backdrop_->h() != winH_) {
      if (backdrop_) retired_.push_back(std::move(backdrop_));
      backdrop_ = std::make_unique<ShmBuffer>(shm_, winW_, winH_);
    }
    wl_surface_set_buffer_scale(child_, scale_);
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, ptW_, ptH_);
    wl_surface_set_opaque_region(child_, opaque);
    wl_region_destroy(opaque);
    wl_surface_attach(parent_, backdrop_->buffer(), 0, 0);
    damageAll(parent_);
    wl_surface_commit(parent_);
    backdrop_->committed();
    parentReady_ = true;
    rows_.forgetShown();
  }

  static constexpr PixelLayout kXrgb{4, 0xFF0000u, 0xFF00u, 0xFFu, 0};

  Uint32 windowId_ = 0;
  bool first_ = true;
  wl_display* display_ = nullptr;
  wl_surface* parent_ = nullptr;  // SDL's
  wl_event_queue* queue_ = nullptr;
  wl_display* wrapper_ = nullptr;  // the display, on queue_
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_surface* child_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  // The window: in pixels, in points, pixels a point; the child's buffers' size.
  int winW_ = 0, winH_ = 0, ptW_ = 0, ptH_ = 0, scale_ = 1, bufW_ = 0, bufH_ = 0;
  bool parentReady_ = false;  // SDL's surface holds the backdrop
  FrameScaler scaler_;
  BufferRows rows_{kMaxBuffers};
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;  // by their number in rows_
  std::vector<std::unique_ptr<ShmBuffer>> retired_;  // of an old size, until released
  std::unique_ptr<ShmBuffer> backdrop_;              // SDL's surface's black buffer
};

}  // namespace

std::unique_ptr<FramePresenter> createShmPresenter(SDL_Window* window) {
  return std::make_unique<ShmPresenter>(window);
}

Uint32 shmPresenterWindowFlags() {
  // The buffers can have the output's pixels where SDL scales the window by a whole number.
  // Where a display's scale is fractional, SDL would put a viewport on its surface, and the
  // black buffer of its surface would have to follow SDL's own sizes exactly.
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_DisplayMode desktop{}, largest{};
    if (SDL_GetDesktopDisplayMode(i, &desktop) != 0 || SDL_GetDisplayMode(i, 0, &largest) != 0 ||
        desktop.w <= 0 || desktop.h <= 0 || largest.w % desktop.w != 0 ||
        largest.h % desktop.h != 0) {
      return 0;
    }
  }
  return SDL_WINDOW_ALLOW_HIGHDPI;
}

}  // namespace pelk
