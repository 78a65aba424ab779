/* A weston module for the Wayland end-to-end test: a seat with a keyboard and a pointer that the
 * test script drives, and a look at what the compositor shows, through a FIFO of one-line
 * commands (its path in PELK_DRIVER_FIFO):
 *
 *   key CODE           press and release the evdev key CODE
 *   keydown CODE       press the evdev key CODE (and keep it down)
 *   keyup CODE         release it
 *   move X Y           move the pointer to (X, Y) of the output
 *   click              press and release the left button where the pointer is
 *   resize W H         ask the window holding the keyboard focus to take the size W x H, as a
 *                      window manager's resize does
 *   place X Y          move that window's origin to (X, Y) of the output
 *   shot PATH          the first output's picture as a binary PPM
 *   state PATH         "focus W H X Y" of the surface holding the keyboard focus ("focus none"
 *                      without one); "buffer W H SCALE" of the last buffer it was given and,
 *                      for each of its subsurfaces, "sub X Y W H buffer W H SCALE input
 *                      all|none|some" (where its input region reaches); and
 *                      "cursor shown" or "cursor hidden" for the pointer
 *
 * A reply is written to PATH.part and then renamed to PATH, so that it appears whole. Loaded
 * with weston --modules=/path/to/pelk-weston-driver.so; needs the pixman renderer to read the
 * output. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

/* Entry points of libweston for backends, left out of its installed headers. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
int weston_seat_init_pointer(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x,
                            double y);
void notify_pointer_frame(struct weston_seat *seat);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
                   enum wl_pointer_button_state state);

struct driver {
  struct weston_compositor *compositor;
  struct weston_seat seat;
  int fd;
  char line[4096];
  size_t used;
};

static FILE *open_reply(const char *path, char *part, size_t size) {
  snprintf(part, size, "%s.part", path);
  return fopen(part, "wb");
}

static void finish_reply(FILE *f, const char *part, const char *path) {
  if (fclose(f) == 0) rename(part, path);
}

static void shot(struct driver *d, const char *path) {
  struct weston_output *output;
  char part[4200];
  wl_list_for_each(output, &d->compositor->output_list, link) {
    const int w = output->current_mode->width, h = output->current_mode->height;
    uint8_t *pixels = malloc((size_t)w * (size_t)h * 4);
    FILE *f;
    if (pixels == NULL) return;
    if (d->compositor->renderer->read_pixels(output, PIXMAN_a8r8g8b8, pixels, 0, 0, (uint32_t)w,
                                             (uint32_t)h) == 0 &&
        (f = open_reply(path, part, sizeof part)) != NULL) {
      fprintf(f, "P6\n%d %d\n255\n", w, h);
      for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
        const uint8_t rgb[3] = {pixels[4 * i + 2], pixels[4 * i + 1], pixels[4 * i]};
        fwrite(rgb, 1, 3, f);
      }
      finish_reply(f, part, path);
    }
    free(pixels);
    return;
  }
}

/* The view of a surface that the shell shows (mapped, in a layer); a surface may keep others,
 * such as the one it had in full screen. NULL if none. */
static struct weston_view *shown_view(struct weston_surface *s) {
  struct weston_view *v;
  wl_list_for_each(v, &s->views, surface_link) {
    if (weston_view_is_mapped(v) && v->layer_link.layer != NULL) return v;
  }
  return NULL;
}

/* "W H SCALE" of the buffer a surface was last given: its size in pixels and its scale. */
static void print_buffer(FILE *f, struct weston_surface *s) {
  const int32_t scale = s->buffer_viewport.buffer.scale;
  fprintf(f, "%d %d %d", s->width_from_buffer * scale, s->height_from_buffer * scale, scale);
}

/* Where a surface's input region reaches: all of it, none of it, or some. */
static const char *input_of(struct weston_surface *s) {
  pixman_region32_t all;
  const char *what;
  if (!pixman_region32_not_empty(&s->input)) return "none";
  pixman_region32_init_rect(&all, 0, 0, (unsigned)s->width, (unsigned)s->height);
  pixman_region32_subtract(&all, &all, &s->input);
  what = pixman_region32_not_empty(&all) ? "some" : "all";
  pixman_region32_fini(&all);
  return what;
}

static void state(struct driver *d, const char *path) {
  char part[4200];
  FILE *f = open_reply(path, part, sizeof part);
  struct weston_keyboard *keyboard = weston_seat_get_keyboard(&d->seat);
  struct weston_pointer *pointer = weston_seat_get_pointer(&d->seat);
  if (f == NULL) return;
  if (keyboard != NULL && keyboard->focus != NULL) {
    struct weston_surface *s = keyboard->focus;
    float x = 0, y = 0;
    struct weston_view *v;
    struct weston_subsurface *sub;
    /* Where the view the shell shows puts its origin on the screen. */
    if ((v = shown_view(s)) != NULL) weston_view_to_global_float(v, 0, 0, &x, &y);
    fprintf(f, "focus %d %d %d %d\n", s->width, s->height, (int)x, (int)y);
    fprintf(f, "buffer ");
    print_buffer(f, s);
    fprintf(f, "\n");
    wl_list_for_each(sub, &s->subsurface_list, parent_link) {
      if (sub->surface == s) continue; /* the parent's own place in the stacking order */
      fprintf(f, "sub %d %d %d %d buffer ", sub->position.x, sub->position.y, sub->surface->width,
              sub->surface->height);
      print_buffer(f, sub->surface);
      fprintf(f, " input %s\n", input_of(sub->surface));
    }
  } else {
    fprintf(f, "focus none\n");
  }
  fprintf(f, "cursor %s\n", pointer != NULL && pointer->sprite != NULL ? "shown" : "hidden");
  finish_reply(f, part, path);
}

/* The window (a desktop surface) holding the keyboard focus, or NULL. */
static struct weston_surface *focused_window(struct driver *d) {
  struct weston_keyboard *keyboard = weston_seat_get_keyboard(&d->seat);
  if (keyboard == NULL || keyboard->focus == NULL ||
      !weston_surface_is_desktop_surface(keyboard->focus)) {
    weston_log("pelk driver: no window holds the keyboard focus\n");
    return NULL;
  }
  return keyboard->focus;
}

/* Asks the focused window for a new size. */
static void resize(struct driver *d, int w, int h) {
  struct weston_surface *s = focused_window(d);
  if (s != NULL) weston_desktop_surface_set_size(weston_surface_get_desktop_surface(s), w, h);
}

/* Moves the focused window. */
static void place(struct driver *d, int x, int y) {
  struct weston_surface *s = focused_window(d);
  struct weston_view *v = s == NULL ? NULL : shown_view(s);
  if (v == NULL) return;
  weston_view_set_position(v, (float)x, (float)y);
  weston_compositor_schedule_repaint(d->compositor);
}

static void run(struct driver *d, char *line) {
  struct timespec now;
  char path[4096];
  unsigned code;
  double x, y;
  int w, h;
  weston_compositor_get_time(&now);
  if (sscanf(line, "key %u", &code) == 1) {
    notify_key(&d->seat, &now, code, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
    notify_key(&d->seat, &now, code, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
  } else if (sscanf(line, "keydown %u", &code) == 1) {
    notify_key(&d->seat, &now, code, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
  } else if (sscanf(line, "keyup %u", &code) == 1) {
    notify_key(&d->seat, &now, code, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
  } else if (sscanf(line, "resize %d %d", &w, &h) == 2) {
    resize(d, w, h);
  } else if (sscanf(line, "place %d %d", &w, &h) == 2) {
    place(d, w, h);
  } else if (sscanf(line, "move %lf %lf", &x, &y) == 2) {
    notify_motion_absolute(&d->seat, &now, x, y);
    notify_pointer_frame(&d->seat);
  } else if (strcmp(line, "click") == 0) {
    notify_button(&d->seat, &now, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    notify_pointer_frame(&d->seat);
    notify_button(&d->seat, &now, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    notify_pointer_frame(&d->seat);
  } else if (sscanf(line, "shot %4095s", path) == 1) {
    shot(d, path);
  } else if (sscanf(line, "state %4095s", path) == 1) {
    state(d, path);
  } else {
    weston_log("pelk driver: unknown command: %s\n", line);
  }
}

static int readable(int fd, uint32_t mask, void *data) {
  struct driver *d = data;
  (void)mask;
  for (;;) {
    const ssize_t n = read(fd, d->line + d->used, sizeof d->line - 1 - d->used);
    if (n <= 0) break;
    d->used += (size_t)n;
    char *end;
    while ((end = memchr(d->line, '\n', d->used)) != NULL) {
      *end = 0;
      run(d, d->line);
      d->used -= (size_t)(end + 1 - d->line);
      memmove(d->line, end + 1, d->used);
    }
    if (d->used == sizeof d->line - 1) d->used = 0; /* a line too long: dropped */
  }
  return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  (void)argc;
  (void)argv;
  const char *fifo = getenv("PELK_DRIVER_FIFO");
  struct driver *d = calloc(1, sizeof *d);
  if (fifo == NULL || d == NULL) {
    weston_log("pelk driver: PELK_DRIVER_FIFO is not set\n");
    free(d);
    return -1;
  }
  /* Opened for writing too, so that the end of one writer is not the end of the input. */
  d->fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (d->fd < 0) {
    weston_log("pelk driver: %s: %s\n", fifo, strerror(errno));
    free(d);
    return -1;
  }
  d->compositor = compositor;
  weston_seat_init(&d->seat, compositor, "pelk-e2e");
  if (weston_seat_init_keyboard(&d->seat, NULL) < 0) return -1;
  weston_seat_init_pointer(&d->seat);
  wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), d->fd,
                       WL_EVENT_READABLE, readable, d);
  return 0;
}
