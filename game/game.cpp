// The game view: start-up, the frame loop, the composition of a frame, the end of a game and
// the mouse.
#include "game.h"

#include <algorithm>
#include <cstdint>

#include "display/minitdirectx.h"
#include "platform/numconv.h"
#include "platform/setting.h"

namespace pelk {
namespace {

constexpr std::int32_t kWhite = RGB(255, 255, 255);
constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kCountColor = RGB(0, 255, 184);
constexpr std::int32_t kTimeColor = RGB(199, 25, 82);

// y + level + 1 for a gauge bar, kept inside 32 bits for any level.
std::int32_t barTop(std::int32_t y, std::int32_t level) {
  const std::int64_t top = static_cast<std::int64_t>(y) + level + 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(top, INT32_MIN, INT32_MAX));
}

}  // namespace

GameView::GameView(LauncherView& opener) : opener_(opener) {}

GameView::~GameView() = default;

void GameView::Show() {
  if (loaded_) {
    if (window_ && window_->isOpen()) window_->Show();
    return;
  }
  openWindow();
  Form_Load();
}

bool GameView::step() {
  if (!yield()) return false;
  onePass();
  return true;
}

void GameView::openWindow() {
  loaded_ = true;
  window_ = sys().createGameWindow(*this);
}

void GameView::Form_Load() {
  startUp();
  frameLoop();
}

void GameView::startUp() {
  openKeyboard();
  const bool displayOk = openDisplay();
  readSettings();
  loadPictures(displayOk);
  st.pulse = 255;
  st.pose = 1;
  st.movestep = 20;
}

// Our own root object, the input object, the system keyboard.
void GameView::openKeyboard() {
  st.inputdx = std::make_shared<DirectX7>();
  st.di = st.inputdx->DirectInputCreate();
  if (!st.di || !window_) {
    sys().messageBox(std::string(kInputInitFailed));
    endProgramNow();
  }
  try {
    st.keyboard = st.di->CreateDevice("GUID_SysKeyboard");
    st.keyboard->SetCommonDataFormat(DIFORMAT_KEYBOARD);
    st.keyboard->SetCooperativeLevel(*window_, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    st.keyboard->Acquire();
  } catch (const PlatformError& e) {
    sys().messageBox(std::string("키보드를 사용할 수 없습니다: ") + e.what());
    endProgramNow();
  }
}

// The display, and our own cursor instead of the system's. A failure is told after the
// pictures have been tried, so that one message names everything that is missing.
bool GameView::openDisplay() {
  const bool ok = createdx() && initdisplay(*window_);
  sys().ShowCursor(false);
  return ok;
}

// The settings, COUNT SPEED first, read once. The launcher refuses text that is not a number
// before it opens the game, so a refusal here means the launcher was bypassed. Mouse positions
// arrive in back-buffer pixels; the cursor starts in the middle.
void GameView::readSettings() {
  const auto count = parseSetting(opener_.Text2(), opener_.decimalPoint());
  const auto time = parseSetting(opener_.Text1(), opener_.decimalPoint());
  if (!count || !time) failAndEnd(std::string(kSettingsNotNumbers));
  st.countspeed = *count;
  st.timespeed = *time;
  st.mousex = kScreenW / 2;
  st.mousey = kScreenH / 2;
}

// The five pictures, from the data folder, each kept to the part of it the game draws from.
void GameView::loadPictures(bool displayOk) {
  st.spritew = 299;
  st.spriteh = 243;
  st.targetx = 200;
  st.targety = 137;
  st.backw = 540;
  st.backh = 480;
  st.menuw = 145;
  st.menuh = 480;
  st.overlayw = 292;
  st.overlayh = 117;
  const std::string folder = sys().dataFolder();
  const struct {
    const char* file;
    std::shared_ptr<DirectDrawSurface7>& surface;
    PictureSize used;
  } pictures[] = {{"pelk.bmp", st.spritesurf, {st.spritew, st.spriteh}},
                  {"background.bmp", st.backsurf, {st.backw, st.backh}},
                  {"menu.bmp", st.menusurf, {st.menuw, st.menuh}},
                  {"clear.bmp", st.clearsurf, {st.overlayw, st.overlayh}},
                  {"fail.bmp", st.failsurf, {st.overlayw, st.overlayh}}};
  std::string failed;
  for (const auto& picture : pictures) {
    const std::string path = folder + "/gamedata/images/" + picture.file;
    std::string why;
    picture.surface = loadbitmap(dd, path, 1, 1, 1, picture.used, why);
    if (!picture.surface) failed.append("\n").append(path).append(": ").append(why);
  }
  if (!displayOk) failAndEnd("화면을 640 × 480으로 설정할 수 없습니다.");
  if (!failed.empty()) failAndEnd("그림 파일을 읽을 수 없습니다:" + failed);
}

void GameView::frameLoop() {
  while (step()) {
  }
}

// Runs the pending events of the program's windows (the mouse handlers run only here); false
// once none of them is open.
bool GameView::yield() {
  return sys().DoEvents() != 0;
}

void GameView::onePass() {
  if (quit == 1) return;
  try {
    enterkey();
    composeFrame();
    if (st.pushcount > kCountGoal) st.endframes += 1;
    primary->Flip(backbuffer.get(), 0);
  } catch (const PlatformError& e) {  // a failed keyboard read or drawing operation
    failAndEnd(std::string("게임을 계속할 수 없습니다: ") + e.what());
  }
  timeStep();
  if (quit == 1) {
    releasedisplay();
    endProgramNow();
  }
  pulseStep();
}

// A white screen, the game's picture, the cursor square on top.
void GameView::composeFrame() {
  backbuffer->SetFillColor(kWhite);
  backbuffer->DrawBox(0, 0, kScreenW, kScreenH);
  displayscreen();
  backbuffer->SetFillColor(RGB(st.pulse, st.pulse, kCursorBlue));
  backbuffer->DrawBox(st.mousex, st.mousey, st.mousex + kCursorSide, st.mousey + kCursorSide);
}

// The clock runs until either counter reaches its goal.
void GameView::timeStep() {
  if (st.timecount < kTimeLimit && st.pushcount < kCountGoal) st.timecount += st.timespeed;
}

// The cursor square's blue-white pulse, down to 100 and back up to 255.
void GameView::pulseStep() {
  if (st.pulse == kPulseHigh) {
    st.pulsefalling = 1;
  } else if (st.pulse == kPulseLow) {
    st.pulsefalling = 0;
  }
  st.pulse += st.pulsefalling == 1 ? -kPulseStep : kPulseStep;
}

void GameView::displayscreen() {
  st.srcrect = {0, 0, st.backw, st.backh};
  backbuffer->BltFast(0, 0, st.backsurf.get(), st.srcrect, DDBLTFAST_SRCCOLORKEY);

  if (st.spritex < st.targetx) st.spritex += st.movestep;
  if (st.spritex > st.targetx) st.spritex -= st.movestep;
  if (st.spritey < st.targety) st.spritey += st.movestep;
  if (st.spritey > st.targety) st.spritey -= st.movestep;

  const double half = st.spritew / 2.0 - 10;
  st.srcrect.Left = st.pose == 2 ? round32(half) : 0;
  st.srcrect.Top = 0;
  st.srcrect.Right = round32(half * st.pose);
  st.srcrect.Bottom = st.spriteh;
  backbuffer->BltFast(st.spritex, st.spritey, st.spritesurf.get(), st.srcrect,
                      DDBLTFAST_SRCCOLORKEY);

  st.srcrect = {0, 0, st.menuw, st.menuh};
  st.menux = kScreenW - st.menuw;
  st.menuy = 0;
  backbuffer->BltFast(st.menux, st.menuy, st.menusurf.get(), st.srcrect, DDBLTFAST_SRCCOLORKEY);

  dbox(512, 65, 562, 365, "count");
  dbox(572, 65, 622, 365, "time");

  st.srcrect = {0, 0, st.overlayw, st.overlayh};
  if (st.pushcount >= kCountGoal) {
    backbuffer->BltFast(101, 140, st.clearsurf.get(), st.srcrect, DDBLTFAST_SRCCOLORKEY);
    st.endframes += 1;
    if (st.endframes > kEndDelay) relaunch();
  }
  if (st.timecount >= kTimeLimit) {
    backbuffer->BltFast(101, 140, st.failsurf.get(), st.srcrect, DDBLTFAST_SRCCOLORKEY);
    st.endframes += 1;
    if (st.endframes > kEndDelay) relaunch();
  }
}

void GameView::dbox(std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty,
                    std::string_view key) {
  backbuffer->SetFillColor(kWhite);
  backbuffer->DrawBox(x, y, tx, ty);
  std::int32_t level = 0;
  if (key == "time") {
    backbuffer->SetFillColor(kTimeColor);
    level = round32(st.timecount);
    backbuffer->DrawText(x + 8, y - 20, "TIME", false);
  }
  if (key == "count") {
    backbuffer->SetFillColor(kCountColor);
    level = round32(st.pushcount);
    backbuffer->DrawText(x, y - 20, "COUNT", false);
  }
  backbuffer->SetForeColor(kWhite);
  backbuffer->DrawBox(x + 1, barTop(y, level), tx - 1, ty - 1);
  backbuffer->SetForeColor(kBlack);
}

void GameView::relaunch() {
  releasedisplay();
  Form_Unload();
  if (window_) window_->Close();
  const std::string self = sys().exePath();
  if (!sys().startProgram(self)) sys().messageBox("새 게임을 시작할 수 없습니다: " + self);
  endProgramNow();
}

void GameView::failAndEnd(const std::string& message) {
  releasedisplay();
  if (window_) window_->Close();  // the box shows over the desktop, not over a black window
  sys().messageBox(message);
  endProgramNow();
}

void GameView::Form_MouseMove(int /*button*/, int /*shift*/, float x, float y) {
  if (y < 1) y = 1;
  st.mousex = round16(x);
  st.mousey = round16(y);
}

void GameView::Form_MouseDown(int button, int /*shift*/, float x, float y) {
  if (button == 1 && x > 536 && x < 595 && y > 425 && y < 449) relaunch();
}

void GameView::Form_Unload() {
  opener_.Show();
}

void GameView::closeRequested() {
  // Closing the game window (or a request to stop the process) leaves like Escape does.
  releasedisplay();
  endProgramNow();
}

}  // namespace pelk
