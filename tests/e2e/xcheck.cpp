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
//   pelk-xcheck seen SECONDS TOLERANCE X Y R G B [X Y R G B]...
//                            exit 0 as soon as one screenshot shows every listed pixel within
//                            TOLERANCE of its colour, 1 after SECONDS (printing the first pixel
//                            that differed in the last screenshot)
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
#include <thread>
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

// The whole screen, read through shared memory: one grab costs the server a copy, no more.
class ScreenGrab {
 public:
  explicit ScreenGrab(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
    if (!XShmQueryExtension(d)) return;
    XWindowAttributes a{};
    XGetWindowAttributes(d, root_, &a);
    image_ = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    if (image_ == nullptr || image_->red_mask == 0 || image_->green_mask == 0 ||
        image_->blue_mask == 0) {
      return;
    }
    bytes_ = static_cast<std::size_t>(image_->bytes_per_line) * a.height;
    shm_.shmid = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return;
    void* at = shmat(shm_.shmid, nullptr, 0);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // goes once both sides have let go
    if (at == reinterpret_cast<void*>(-1)) return;
    shm_.shmaddr = image_->data = static_cast<char*>(at);
    attached_ = XShmAttach(d, &shm_) != 0;
  }
  ~ScreenGrab() {
    if (attached_) XShmDetach(d_, &shm_);
    if (shm_.shmaddr != nullptr) shmdt(shm_.shmaddr);
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  ScreenGrab(const ScreenGrab&) = delete;
  ScreenGrab& operator=(const ScreenGrab&) = delete;

  bool usable() const { return attached_; }
  bool grab() { return XShmGetImage(d_, root_, image_, 0, 0, AllPlanes) != 0; }
  int width() const { return image_->width; }
  int height() const { return image_->height; }
  const char* data() const { return image_->data; }
  std::size_t bytes() const { return bytes_; }

  // The pixel at (X, Y) of the last grab as 8-bit red, green and blue.
  void rgb(int x, int y, unsigned char out[3]) const {
    const unsigned long p =
        image_->bits_per_pixel == 32
            ? reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<long>(y) *
                                                                        image_->bytes_per_line)[x]
            : XGetPixel(image_, x, y);
    out[0] = static_cast<unsigned char>((p & image_->red_mask) * 255 / image_->red_mask);
    out[1] = static_cast<unsigned char>((p & image_->green_mask) * 255 / image_->green_mask);
    out[2] = static_cast<unsigned char>((p & image_->blue_mask) * 255 / image_->blue_mask);
  }

  // The last grab as a binary PPM.
  bool writePpm(const std::string& file) const {
    const int w = width(), h = height();
    std::vector<unsigned char> rgbs(static_cast<std::size_t>(w) * h * 3);
    std::size_t o = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x, o += 3) rgb(x, y, &rgbs[o]);
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const bool ok = std::fwrite(rgbs.data(), 1, rgbs.size(), f) == rgbs.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  Display* d_;
  Window root_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  std::size_t bytes_ = 0;
  bool attached_ = false;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int frames(Display* d, const char* count, const char* seconds, const char* dir) {
  const long n = std::strtol(count, nullptr, 10);
  const double limit = std::strtod(seconds, nullptr);
  ScreenGrab screen(d);
  if (n <= 0 || n > 1000000 || !(limit > 0) || !screen.usable()) return 2;
  std::vector<char> last;
  long written = 0, taken = 0;
  const auto start = std::chrono::steady_clock::now();
  while (written < n && secondsSince(start) < limit) {
    if (!screen.grab()) return 2;
    const double at = secondsSince(start);
    ++taken;
    if (last.size() == screen.bytes() &&
        std::memcmp(last.data(), screen.data(), screen.bytes()) == 0) {
      continue;
    }
    last.assign(screen.data(), screen.data() + screen.bytes());
    char name[32];
    std::snprintf(name, sizeof name, "%04ld", written++);
    if (std::strcmp(dir, "-") != 0 && !screen.writePpm(std::string(dir) + "/" + name + ".ppm")) {
      return 2;
    }
    std::printf("%s %.0f\n", name, at * 1000);
    std::fflush(stdout);
  }
  std::printf("frames %ld of %ld screenshots\n", written, taken);
  return 0;
}

// seen: grabs the screen until one grab shows every listed pixel within TOLERANCE of its colour.
// A picture shown for a moment is caught however busy the machine, since the grabs go on
// without a process started or a file written between them.
int seen(Display* d, int argc, char** argv) {
  struct Want {
    long x, y, rgb[3];
  };
  const double limit = std::strtod(argv[0], nullptr);
  const long tolerance = std::strtol(argv[1], nullptr, 10);
  ScreenGrab screen(d);
  if (!(limit > 0) || tolerance < 0 || (argc - 2) % 5 != 0 || argc == 2 || !screen.usable()) {
    return 2;
  }
  std::vector<Want> wants;
  for (int i = 2; i < argc; i += 5) {
    Want w{};
    long* fields[] = {&w.x, &w.y, &w.rgb[0], &w.rgb[1], &w.rgb[2]};
    for (int f = 0; f < 5; ++f) {
      char* end = nullptr;
      *fields[f] = std::strtol(argv[i + f], &end, 10);
      if (end == argv[i + f] || *end != '\0') return 2;
    }
    if (w.x < 0 || w.y < 0 || w.x >= screen.width() || w.y >= screen.height()) return 2;
    wants.push_back(w);
  }
  std::string last;
  const auto start = std::chrono::steady_clock::now();
  while (secondsSince(start) < limit) {
    if (!screen.grab()) return 2;
    bool all = true;
    last.clear();
    for (const Want& w : wants) {
      unsigned char got[3];
      screen.rgb(static_cast<int>(w.x), static_cast<int>(w.y), got);
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::labs(got[c] - w.rgb[c]) <= tolerance;
      if (!near && all) {
        last = "(" + std::to_string(w.x) + "," + std::to_string(w.y) + ") is " +
               std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
               std::to_string(got[2]) + ", want " + std::to_string(w.rgb[0]) + " " +
               std::to_string(w.rgb[1]) + " " + std::to_string(w.rgb[2]);
      }
      all = all && near;
    }
    if (all) return 0;
    // A frame of the game lasts 16 ms: a grab every 10 ms sees each, and leaves the game and
    // the server their share of a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("%s\n", last.c_str());
  return 1;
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
  if (argc >= 4 && std::strcmp(argv[1], "seen") == 0) rc = seen(d, argc - 2, argv + 2);
  XCloseDisplay(d);
  return rc;
}
