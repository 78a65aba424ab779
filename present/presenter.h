#pragma once
// The desktop's ways of showing the game's frames on an SDL window in full screen:
// - GPU: a streaming texture drawn by an accelerated SDL renderer, nearest scaling;
// - CPU: the frame scaled nearest-neighbour straight into the window's own surface, with no
//   renderer and no GL at all, for desktops without a hardware renderer;
// - shared memory (Wayland): the CPU presenter's job where SDL gives a window no surface of its
//   own, the frame scaled into shared-memory buffers committed on a surface of the presenter's.
// All draw the frame into the window's letterbox (platform/picture.h) with the same pixels, so
// the pointer maps onto the frame the same way whichever presents.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scaler.h"
#include "platform/system.h"

namespace pelk {

enum class PresenterKind { kGpu, kCpu };

struct PresenterChoice {
  PresenterKind kind = PresenterKind::kCpu;
  bool forced = false;  // PELK_PRESENTER asked for it
};

// PELK_PRESENTER=gpu or cpu forces a presenter. Otherwise the CPU one where no hardware
// renderer is to be had: no GPU device (hardwareRendererLikely), a software GL asked for
// (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER llvmpipe/softpipe/swrast) or SDL's own software
// renderer (SDL_RENDER_DRIVER=software). Looks at the environment and the devices only; loads
// nothing.
PresenterChoice choosePresenter();

// Whether the system has a GPU device a hardware renderer could use (on Linux, a DRI render
// node that opens; on Windows, a graphics adapter other than the system's software one).
bool hardwareRendererLikely();

// Whether a GL driver's name (any case; nullptr for none) is a software one: llvmpipe,
// softpipe, swrast, "software rasterizer", SwiftShader.
bool isSoftwareGlName(const char* name);

// A graphics adapter as it describes itself (on Windows, DXGI's description).
struct AdapterInfo {
  std::string description;  // UTF-8
  unsigned vendor = 0;
  unsigned device = 0;
  bool softwareFlag = false;  // the system marks it as drawing on the processor
};

// Whether a hardware renderer is to be had among `adapters`: one of them is neither marked as
// software, nor the system's own software adapter (vendor 0x1414 device 0x8c, the Basic Render
// Driver of a machine without a graphics driver, a virtual machine or a remote session), nor
// named for a software rasteriser (isSoftwareGlName). `hostGpu`: where the adapters would be a
// translation onto a host's GL (under Wine, wined3d's, which name a made-up card whatever
// draws), whether the host has a GPU device that GL could use; then only that tells. Empty
// elsewhere.
bool hardwareAdapterAmong(const std::vector<AdapterInfo>& adapters, std::optional<bool> hostGpu);

// The GPU presenter on `window`: desktop full screen, an accelerated renderer (SDL's software
// one as a fallback when `allowSoftware`), nearest scaling, borders cleared each frame. With
// `refuseSoftwareGl`, returns nullptr when the renderer turns out to be a software GL. Throws
// PlatformError when it cannot be set up.
std::unique_ptr<FramePresenter> createGpuPresenter(SDL_Window* window, bool allowSoftware,
                                                   bool refuseSoftwareGl);

// The CPU presenter on `window`: desktop full screen, the window's surface, borders painted
// only when its size changes or it was exposed; of each frame only the rows that changed since
// the last one are scaled and sent (all of them after the window was exposed). Throws
// PlatformError when it cannot be set up.
std::unique_ptr<FramePresenter> createCpuPresenter(SDL_Window* window);

// The shared-memory presenter on `window`, a window of SDL's Wayland driver: desktop full
// screen; the frame scaled into wl_shm buffers of the window's size in pixels on a subsurface
// covering the window, only the rows that changed since the last frame damaged; never waits for
// the compositor (a frame is dropped while it holds every buffer). Throws PlatformError when it
// cannot be set up (not a Wayland window, no wl_shm or wl_subcompositor).
std::unique_ptr<FramePresenter> createShmPresenter(SDL_Window* window);

// Flags for a game window on SDL's Wayland driver that the shared-memory presenter will show:
// SDL_WINDOW_ALLOW_HIGHDPI where every display's scale is a whole number (the buffers then have
// the output's own pixels), none otherwise. Needs SDL's video up.
Uint32 shmPresenterWindowFlags();

}  // namespace pelk
