// pelk-xcheck: small questions to the X server for the end-to-end tests.
//   pelk-xcheck pointer      exit 0 when the pointer's image has a pixel that is not fully
//                            transparent, 1 when it is all transparent (hidden)
//   pelk-xcheck close WID    asks window WID to close, as a window manager's close box does
//                            (WM_DELETE_WINDOW)
//   pelk-xcheck frames N SECONDS DIR
//                            screenshots of the whole screen as fast as the server gives them
//                            (shared memory), each one that differs from the one before written
//                            as DIR/NNNN.ppm, from 0000 on (none written when DIR is "-"), and a
//                            line "NNNN MS" for it, MS milliseconds after the first screenshot;
//                            stops after N of them or SECONDS
// Exit status 2 when the display cannot be used.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int pointer(Display* d) {
  int event = 0, error = 0;
  XFixesCursorImage* image =
      XFixesQueryExtension(d, &event, &error) ? XFixesGetCursorImage(d) : nullptr;
  if (image == nullptr) {
    std::fprintf(stderr, "pelk-xcheck: no cursor image\n");
    return 2;
  }
  bool visible = false;
  for (long i = 0; i < static_cast<long>(image->width) * image->height; ++i) {
    if ((image->pixels[i] >> 24) != 0) visible = true;  // ARGB: alpha in the top byte
  }
  std::printf("pointer %s (%ux%u)\n", visible ? "visible" : "hidden", image->width, image->height);
  XFree(image);
  return visible ? 0 : 1;
}

int close(Display* d, const char* id) {
  char* end = nullptr;
  const unsigned long w = std::strtoul(id, &end, 0);
  if (end == id || *end != '\0') return 2;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

// The screen as a binary PPM.
bool writePpm(const std::string& file, XImage* image) {
  const int w = image->width, h = image->height;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  std::size_t o = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long p =
          image->bits_per_pixel == 32
              ? reinterpret_cast<const std::uint32_t*>(image->data + static_cast<long>(y) *
                                                                         image->bytes_per_line)[x]
              : XGetPixel(image, x, y);
      rgb[o++] = static_cast<unsigned char>((p & image->red_mask) * 255 / image->red_mask);
      rgb[o++] = static_cast<unsigned char>((p & image->green_mask) * 255 / image->green_mask);
      rgb[o++] = static_cast<unsigned char>((p & image->blue_mask) * 255 / image->blue_mask);
    }
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

int frames(Display* d, const char* count, const char* seconds, const char* dir) {
  const long n = std::strtol(count, nullptr, 10);
  const double limit = std::strtod(seconds, nullptr);
  if (n <= 0 || n > 1000000 || !(limit > 0) || !XShmQueryExtension(d)) return 2;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  XGetWindowAttributes(d, root, &a);
  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm,
                      static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
  if (image == nullptr || image->red_mask == 0 || image->green_mask == 0 || image->blue_mask == 0) {
    return 2;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * a.height;
  shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm.shmid < 0) return 2;
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shmctl(shm.shmid, IPC_RMID, nullptr);  // goes once both sides have let go
  if (shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(d, &shm)) return 2;
  std::vector<char> last;
  long written = 0, taken = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (written < n && since() < limit) {
    if (!XShmGetImage(d, root, image, 0, 0, AllPlanes)) return 2;
    const double at = since();
    ++taken;
    if (last.size() == bytes && std::memcmp(last.data(), image->data, bytes) == 0) continue;
    last.assign(image->data, image->data + bytes);
    char name[32];
    std::snprintf(name, sizeof name, "%04ld", written++);
    if (std::strcmp(dir, "-") != 0 && !writePpm(std::string(dir) + "/" + name + ".ppm", image)) {
      return 2;
    }
    std::printf("%s %.0f\n", name, at * 1000);
    std::fflush(stdout);
  }
  std::printf("frames %ld of %ld screenshots\n", written, taken);
  XShmDetach(d, &shm);
  shmdt(shm.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "pelk-xcheck: no display\n");
    return 2;
  }
  int rc = 2;
  if (argc == 2 && std::strcmp(argv[1], "pointer") == 0) rc = pointer(d);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) rc = close(d, argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "frames") == 0) rc = frames(d, argv[2], argv[3], argv[4]);
  XCloseDisplay(d);
  return rc;
}
