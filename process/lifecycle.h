#pragma once
// How the program ends when it is told to from outside: a termination signal, or the loss of
// its connection to the display.
#include <functional>

namespace pelk {

// Once the application object exists: SIGTERM, SIGINT and SIGHUP end the program promptly in
// whichever event loop it waits (the launcher, a message box, the game's pump), through
// System::endProgram, so the display is given back and the pointer shown; the process then
// ends with status 0, as after Escape. Where no event loop gets to it (one is stuck, say in a
// reply the display server never sends), the program ends at once 3 s after the signal, or on a
// second termination signal: killed by that signal, as if it had no handler, after one line on
// stderr, and touching nothing of the display from inside the handler (see endAtOnce). Losing
// the display connection ends it at once with status 1 and one line on stderr, tearing nothing
// down inside the dead connection.
void installLifecycle();

// From here on a write to a connection whose other end has gone (a display server that closed
// it as it reset itself, or that was killed) fails with EPIPE for the library that wrote to
// report, instead of ending the program with no word by SIGPIPE. The program does it before it
// first connects to the display; installLifecycle does it too. (A relaunched copy, and every
// other program started, starts with every signal at its default.) Nothing on Windows, which
// has no such signal.
void ignoreBrokenPipes();

// Counts one pass of the frame loop (the event pump does, at the top of each pass), for the pass
// report, which benchmarks count passes with. It is on with PELK_PASS_REPORT set in the
// environment when installLifecycle runs:
// - on POSIX systems SIGUSR1 then makes the program write "pelk: passes N" on stderr, N the
//   passes so far, and go on (without it SIGUSR1 is left as it is); the count costs one atomic
//   add a pass either way;
// - on Windows, which has no such signal, PELK_PASS_REPORT names a file, to which the program
//   appends "pelk PID: passes N at T s" once a second of play, T the system's performance
//   counter in seconds, the same clock in every process (a relaunched copy appends to it too).
void countPass();

// With the pass report on, says which presenter the game shows its frames with (`name`: cpu,
// gpu, shm): "pelk: presenter NAME" on stderr on POSIX systems, "pelk PID: presenter NAME" in
// the report's file on Windows.
void notePresenter(const char* name);

// What must not be lost when the program ends at once on a termination signal (a recording):
// `lastWords` runs then, on a thread of its own, as the thread that is stuck may hold anything,
// and the end waits for it at most kLastWordsSeconds. It may run while the rest of the program
// still does. An empty function stops it; that waits for a run under way.
inline constexpr int kLastWordsSeconds = 2;
void beforeEndingAtOnce(std::function<void()> lastWords);

// What must not be lost when the display connection is lost (a recording): `lastWords` runs on
// the thread that found the connection gone, inside Xlib's handler, just before the program ends
// at once; it must not touch the display. An empty function stops it. (Windows has no such loss.)
void beforeDisplayLost(std::function<void()> lastWords);

// Installs the display-connection handler again (after a library that may replace it, SDL,
// has opened its own connection). It is the program's one handler of Xlib's for a connection
// that is gone.
void watchDisplayConnection();

// The window system's connection as a descriptor, to watch for its end; -1 where there is none to
// watch.
int displayConnection();

// The application's own connection to the window system, for asking the server over it (X11:
// its Display*); nullptr where there is none (a plain QCoreApplication, Wayland, Windows).
void* applicationDisplay();

// Writes one line to stderr; safe inside a signal handler.
void sayNow(const char* line);
// Says that the display connection was lost (safe inside a signal handler).
inline void sayDisplayLost() {
  sayNow("pelk: lost the connection to the display\n");
}

// The last step of System::endProgram: ends the process with status 0, or the one set by
// setExitStatus (platform/error.h). A signal that asks for the end ends it the same way, as
// Escape does.
[[noreturn]] void endProcess();

}  // namespace pelk
