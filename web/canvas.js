// The page's program's own JavaScript, linked into pelk_web.js (web/CMakeLists.txt).
mergeInto(LibraryManager.library, {
  // The game's canvas's 2D context: 0 where it has none, 2 where it is new (a first frame, a
  // canvas put in its place, a context the browser lost and gave back: nothing shown kept),
  // 1 where it holds what it was last given.
  pelk_canvas_state: function () {
    var canvas = Module["canvas"];
    if (!Module.pelkContext || Module.pelkContext.canvas !== canvas) {
      Module.pelkContext = canvas.getContext("2d");
      if (!Module.pelkContext) return 0;
      canvas.addEventListener("contextrestored", function () { Module.pelkRestored = true; });
      return 2;
    }
    if (Module.pelkRestored) {
      Module.pelkRestored = false;
      return 2;
    }
    return 1;
  },
  // Shows the rows [first, end) of the `w` x `h` RGBA pixels at `pixels` on the game's canvas,
  // taken from the program's memory as they are; the canvas keeps its other rows.
  pelk_show_rows: function (pixels, w, h, first, end) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
    Module.pelkContext.putImageData(new ImageData(bytes, w, h), 0, 0, 0, first, w, end - first);
  },
});
