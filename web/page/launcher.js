// The launcher page: the desktop launcher's controls and their behaviour, and the game on the
// canvas once it opens. The settings are checked by the game's own reader in the page's
// program (pelk_setting_ok); the game's frame loop runs in the program (web/main.cpp), which
// calls pelkGameEnded when the game is over.
"use strict";

var Module = {
  canvas: document.getElementById("canvas"),
  onRuntimeInitialized: function () {
    pelkReady = true;
    if (pelkWaiting) pelkWaiting();
  },
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
};
var pelkReady = false;
var pelkWaiting = null;

(function () {
  function $(id) { return document.getElementById(id); }
  var opener = $("opener"), frame1 = $("Frame1"), frame2 = $("Frame2"), shape2 = $("Shape2");
  var text1 = $("Text1"), text2 = $("Text2"), canvas = $("canvas"), game = $("game");
  var timer1 = null, gameShown = false;

  // The user's decimal separator, as the desktop takes it from the locale.
  var point = (1.5).toLocaleString().replace(/[0-9]/g, "") || ".";

  // A fresh launcher: the default settings, whatever the browser kept of a page before.
  text1.value = "0.1";
  text2.value = "1";
  $("Command1").focus();

  function highlight(on) {
    ["Label1", "Label5", "Label6"].forEach(function (id) {
      $(id).classList.toggle("lit", $(id) === on);
    });
  }
  opener.addEventListener("mousemove", function (e) {
    var t = e.target;
    if (t === opener) { highlight(null); shape2.hidden = true; }
    else if (t.id === "Image1") highlight(null);
    else if (t.classList.contains("hover")) highlight(t);
    else if (t.id === "Label12") shape2.hidden = false;
    else if (t === frame2) shape2.hidden = true;
  });

  function endProgram() {
    window.clearTimeout(timer1);
    opener.hidden = true;
    game.hidden = true;
    $("ended").hidden = false;
    $("again").focus();
  }
  function startLoading() {
    frame1.hidden = false;
    // A running countdown is left alone: a second click does not restart it.
    if (timer1 === null) timer1 = window.setTimeout(function () { timer1 = null; openGame(); }, 2000);
  }
  function settingOk(text) {
    return Module.ccall("pelk_setting_ok", "number", ["string", "string"], [text, point]) === 1;
  }
  function openGame() {
    if (gameShown) return;
    if (!pelkReady) { pelkWaiting = openGame; return; }
    if (!settingOk(text1.value) || !settingOk(text2.value)) {
      window.clearTimeout(timer1);
      timer1 = null;
      frame1.hidden = true;
      frame2.hidden = false;
      return;
    }
    gameShown = true;
    opener.hidden = true;
    game.hidden = false;
    placeCanvas();
    Module.ccall("pelk_start", null, ["string", "string", "string"],
      [text1.value, text2.value, point]);
  }
  function preset(time, count) {
    text1.value = String(time).replace(".", point);
    text2.value = String(count).replace(".", point);
  }

  $("Label1").addEventListener("click", startLoading);
  $("Label5").addEventListener("click", function () {
    window.open(pelkHomePage, "_blank", "noopener");
  });
  $("Label6").addEventListener("click", endProgram);
  $("Command1").addEventListener("click", openGame);
  $("Command3").addEventListener("click", endProgram);
  $("Command4").addEventListener("click", function () { preset(0.1, 1); });
  $("Command5").addEventListener("click", function () { preset(0.2, 1.3); });
  $("Command6").addEventListener("click", function () { preset(0.3, 1.5); });
  $("Label12").addEventListener("click", function () { frame2.hidden = true; });
  // The hidden buttons are reached by Tab but never scroll the window into view.
  opener.addEventListener("scroll", function () { opener.scrollLeft = 0; opener.scrollTop = 0; });

  // The game: the canvas in the frame's letterbox on the page (the same rectangle the pointer is
  // mapped by), at the page's size or the whole screen's.
  function placeCanvas() {
    var out = Module._malloc(16);
    Module.ccall("pelk_letterbox", null, ["number", "number", "number"],
      [window.innerWidth, window.innerHeight, out]);
    var r = [0, 1, 2, 3].map(function (i) { return Module.getValue(out + 4 * i, "i32"); });
    canvas.style.left = r[0] + "px";
    canvas.style.top = r[1] + "px";
    canvas.style.width = r[2] + "px";
    canvas.style.height = r[3] + "px";
    Module._free(out);
  }
  window.addEventListener("resize", function () { if (gameShown) placeCanvas(); });
  document.addEventListener("fullscreenchange", function () { if (gameShown) placeCanvas(); });
  function modifiers(e) { return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0); }
  function pointer(press, e) {
    if (!gameShown) return;
    var button = [1, 4, 2][e.button] || 0;
    Module.ccall("pelk_pointer", null,
      ["number", "number", "number", "number", "number", "number", "number", "number"],
      [press ? 1 : 0, button, e.buttons & 7, modifiers(e), Math.floor(e.clientX),
        Math.floor(e.clientY), window.innerWidth, window.innerHeight]);
  }
  game.addEventListener("mousemove", function (e) { pointer(false, e); });
  game.addEventListener("mousedown", function (e) { pointer(true, e); e.preventDefault(); });
  game.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  // Alt+Enter: the whole screen, and back. (The keys still reach the game, as on the desktop.)
  document.addEventListener("keydown", function (e) {
    if (!gameShown || !e.altKey || e.key !== "Enter" || e.repeat) return;
    if (document.fullscreenElement) document.exitFullscreen();
    else game.requestFullscreen().catch(function () {});
  });

  // Called by the game once it is over: CLEAR, FAIL and MENU give a fresh launcher (the page
  // again, nothing of the last game kept); Escape and a failure the page that says it ended.
  window.pelkGameEnded = function (how) {
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    if (how === "relaunch") window.location.reload();
    else endProgram();
  };
})();
