#pragma once
// The launcher window `opener`: the two settings with their presets, the loading panel and its
// timer that open the game view, the home page, the exits, and the error panel shown when a
// setting is not a number.
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/system.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace pelk {

class Caption;
class Outline;

class Opener : public QWidget, public LauncherView {
  Q_OBJECT

 public:
  // With its own title bar where the platform's frame would show buttons the launcher does
  // not have (TitleBar::drawnOn), or with `ownTitleBar` as asked.
  explicit Opener(QWidget* parent = nullptr);
  Opener(QWidget* parent, bool ownTitleBar);
  ~Opener() override;

  // The game view that Timer1's tick and Command1 show. Not owned.
  void setGameView(GameViewHandle* game) { game_ = game; }

  // Maps the "굴림" (Gulim) family of the Korean Windows desktop onto the Korean fonts found
  // here. Called by the constructor; safe to call again.
  static void registerFontSubstitutions();
  // The Korean faces with a real bold that bold texts use, in order of preference.
  static QStringList boldKoreanFamilies();

  // Tells the player that no browser could show the home page, and its address.
  void homePageNotOpened();

  // LauncherView.
  std::string Text1() const override;
  std::string Text2() const override;
  std::string decimalPoint() const override;
  void Show() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  // One line on stderr, once a process, when some letter of the launcher's texts can be drawn
  // in no font installed.
  void warnIfTextsUndrawable();
  void startLoading();  // Label1
  void openGame();      // Timer1's tick and Command1
  void preset(double time, double count);
  void highlight(QLabel* on);  // nullptr: all three menu labels black
  void endProgram();

  GameViewHandle* game_ = nullptr;
  bool gameShown_ = false;  // the game view has been asked to open
  bool centred_ = false;
  int clientTop_ = 0;  // the client area's top row: below the launcher's own title bar
  QPixmap background_;

  QWidget* frame1_ = nullptr;
  QWidget* frame2_ = nullptr;
  Outline* shape2_ = nullptr;
  QTimer* timer1_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QPushButton* command1_ = nullptr;
  Caption* label1_ = nullptr;
  Caption* label5_ = nullptr;
  Caption* label6_ = nullptr;
};

}  // namespace pelk
