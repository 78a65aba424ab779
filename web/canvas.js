// The page's program's own JavaScript, linked into pelk_web.js (web/CMakeLists.txt).
mergeInto(LibraryManager.library, {
  // Shows `w` x `h` RGBA pixels at `pixels` on the game's canvas, taken from the program's
  // memory as they are. 1 when shown, 0 where the canvas has no 2D context.
  pelk_show_frame: function (pixels, w, h) {
    var canvas = Module["canvas"];
    if (!Module.pelkContext || Module.pelkContext.canvas !== canvas) {
      Module.pelkContext = canvas.getContext("2d");
    }
    if (!Module.pelkContext) return 0;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
    Module.pelkContext.putImageData(new ImageData(bytes, w, h), 0, 0);
    return 1;
  },
});
