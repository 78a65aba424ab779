// pelk-xcheck: small questions to the X server for the end-to-end tests.
//   pelk-xcheck pointer      exit 0 when the pointer's image has a pixel that is not fully
//                            transparent, 1 when it is all transparent (hidden)
//   pelk-xcheck close WID    asks window WID to close, as a window manager's close box does
//                            (WM_DELETE_WINDOW)
// Exit status 2 when the display cannot be used.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  XCloseDisplay(d);
  return rc;
}
