#include "opener.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>

#include "fontsetup.h"
#include "platform/setting.h"
#include "textfit.h"
#include "titlebar.h"
#include "toplevel.h"

#ifndef PELK_HOMEPAGE
#error "PELK_HOMEPAGE must be defined by the build"
#endif

// Pictures embedded in this static library; referencing the initialiser keeps them linked.
static void initLauncherResources() {
  Q_INIT_RESOURCE(launcher_pictures);
}

namespace pelk {

namespace {

// The layout is drawn in twips, 15 to a pixel.
constexpr QRect twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The layout's "굴림" texts. Gulim has no bold face here, and a bold synthesised from it
// smears the Hangul strokes at these sizes, so bold texts take a Korean face with a real bold
// at the same size. Where the system has none of them, a regular face is thickened, drawn so
// that the thickening shows (thickenedBoldStrategy). (NanumGothic's bold weighs 600 on Windows.)
bool boldKoreanFaceFound() {
  for (const QString& family : Opener::boldKoreanFamilies()) {
    for (const QString& style : QFontDatabase::styles(family)) {
      if (QFontDatabase::weight(family, style) >= QFont::DemiBold) return true;
    }
  }
  return false;
}

QFont gulim(int points, bool bold) {
  QFont font(QStringLiteral("굴림"), points);
  if (bold) {
    font.setFamilies(Opener::boldKoreanFamilies());
    font.setBold(true);
    if (!boldKoreanFaceFound()) font.setStyleStrategy(thickenedBoldStrategy());
  }
  return font;
}

void setTextColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

// A panel: a plain white child window with no border of its own.
QWidget* panel(QWidget* parent, const char* name, const QRect& rect) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(rect);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::white);
  w->setPalette(p);
  return w;
}

// Names and places a control; its clicks stay its own.
template <typename Control>
Control* control(QWidget* parent, const char* name, const QRect& rect, const QString& text) {
  auto* c = new Control(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(rect);
  c->setAttribute(Qt::WA_NoMousePropagation);
  return c;
}

QPushButton* button(QWidget* parent, const char* name, const QRect& rect, const QString& text) {
  auto* b = control<QPushButton>(parent, name, rect, text);
  b->setFocusPolicy(Qt::StrongFocus);
  b->setAutoDefault(true);  // Enter clicks the focused button, as Space does
  return b;
}

// A launcher picture for a screen of `pixelRatio` device pixels to the pixel: on a high-DPI
// screen the one rendered at twice the size (Qt reads the @2x in its name and shows it at the
// same size, with twice the detail), otherwise the plain one.
// `shown`: the part of it the launcher shows, in pixels from its top-left corner; the rest is
// not decoded.
QPixmap picture(const char* name, qreal pixelRatio, QSize shown = {}) {
  const bool twice = pixelRatio > 1;
  QImageReader reader(QStringLiteral(":/launcher/%1%2.jpg")
                          .arg(QLatin1String(name), twice ? QStringLiteral("@2x") : QString()));
  if (shown.isValid()) {
    reader.setClipRect(QRect(QPoint(0, 0), twice ? shown * 2 : shown) &
                       QRect(QPoint(0, 0), reader.size()));
  }
  return QPixmap::fromImage(reader.read());
}

QLineEdit* textBox(QWidget* parent, const char* name, const QRect& rect, const QString& text) {
  return control<QLineEdit>(parent, name, rect, text);
}

}  // namespace

// A text label on a transparent background. It answers pointer moves and clicks only when
// given handlers; otherwise it swallows them, so that a move onto it changes nothing.
class Caption : public QLabel {
 public:
  Caption(QWidget* parent, const char* name, const QRect& rect, const QString& text)
      : QLabel(text, parent) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(rect);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAttribute(Qt::WA_NoMousePropagation);
    setTextColour(this, palette().color(QPalette::ButtonText));
  }

  void onMove(std::function<void()> f) {
    move_ = std::move(f);
    setMouseTracking(true);
  }
  void onClick(std::function<void()> f) { click_ = std::move(f); }

  // Narrows the font slightly when the text is wider than the label: the Korean fonts found
  // here run a few pixels wider than the Gulim the layout was drawn with.
  void fitText() {
    const QFont fitting = fittingFont(font(), text(), width());
    if (fitting != font()) setFont(fitting);
  }

 protected:
  // A caption's text is fitted when it is first shown, with the launcher or with its panel:
  // the panels' texts only when a panel opens.
  void showEvent(QShowEvent* e) override {
    if (!fitted_) {
      fitted_ = true;
      fitText();
    }
    QLabel::showEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (move_) move_();
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    e->accept();
  }
  // The second press of a double-click is a double-click, which no control handles; it must
  // not count as a second click.
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->pos());
    if (e->button() == Qt::LeftButton) pressed_ = false;
    e->accept();
    if (click && click_) click_();
  }

 private:
  std::function<void()> move_;
  std::function<void()> click_;
  bool pressed_ = false;
  bool fitted_ = false;
};

// A one-pixel rectangle outline in the window-text colour. The pointer passes through it.
class Outline : public QWidget {
 public:
  Outline(QWidget* parent, const char* name, const QRect& rect) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(rect);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 0));
    p.drawRect(0, 0, width() - 1, height() - 1);
  }
};

namespace {

// The error panel: it hides the hover frame of its button when the pointer moves over its own
// background.
class ErrorPanel : public QWidget {
 public:
  ErrorPanel(QWidget* parent, std::function<void()> move)
      : QWidget(parent), move_(std::move(move)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    move_();
    e->accept();
  }

 private:
  std::function<void()> move_;
};

}  // namespace

QStringList Opener::boldKoreanFamilies() {
  // Malgun Gothic: every Windows has it, where Gulim comes only with Korean Windows.
  return {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR"),
          QStringLiteral("Malgun Gothic")};
}

void Opener::registerFontSubstitutions() {
  const QStringList korean =
      QStringList{QStringLiteral("Gulim"), QStringLiteral("Baekmuk Gulim")} + boldKoreanFamilies();
  QFont::removeSubstitutions(QStringLiteral("굴림"));
  QFont::removeSubstitutions(QStringLiteral("Gulim"));
  QFont::insertSubstitutions(QStringLiteral("굴림"), korean);
  QFont::insertSubstitutions(QStringLiteral("Gulim"), korean.mid(1));
}

namespace {

// A fixed dialog with a close box only; with its own title bar, no frame from the platform
// (asked for alone: Qt drops a frameless hint that comes with a close button's).
Qt::WindowFlags openerFlags(bool ownTitleBar) {
  const Qt::WindowType type = launcherWindowType();
  if (ownTitleBar) return type | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

}  // namespace

Opener::Opener(QWidget* parent)
    : Opener(parent, TitleBar::drawnOn(QGuiApplication::platformName())) {}

Opener::Opener(QWidget* parent, bool ownTitleBar) : QWidget(parent, openerFlags(ownTitleBar)) {
  initLauncherResources();
  registerFontSubstitutions();

  setObjectName(QStringLiteral("opener"));
  setWindowTitle(QStringLiteral("아싸 Zentu의 팔굽혀 펴기 게임 Luncher"));
  setWindowIcon(QIcon(QStringLiteral(":/launcher/icon.ico")));
  const QSize client = twips(0, 0, 4890, 2400).size();
  clientTop_ = ownTitleBar ? TitleBar::kHeight : 0;
  setFixedSize(client + QSize(0, clientTop_));
  setFont(gulim(9, false));
  setMouseTracking(true);
  background_ = picture("background", devicePixelRatioF(), client);

  buildControls();
  if (ownTitleBar) {
    // The client area, every control in it, lies below the bar as it would below a frame's.
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      c->move(c->pos() + QPoint(0, clientTop_));
    }
    auto* bar = new TitleBar(this);
    bar->setFont(gulim(9, true));
  }
}

Opener::~Opener() = default;

void Opener::buildControls() {
  // Created from the bottom of the stacking order up: each new child lies above the ones
  // before it. Labels and the picture first, then the child windows.
  auto* image1 = new Caption(this, "Image1", twips(240, 120, 4455, 1845), QString());
  image1->setPixmap(picture("title", devicePixelRatioF()));
  image1->onMove([this] { highlight(nullptr); });

  label1_ = new Caption(this, "Label1", twips(3120, 240, 1455, 375), QStringLiteral("게 임 시 작"));
  label1_->setFont(gulim(12, true));
  label1_->onMove([this] { highlight(label1_); });
  label1_->onClick([this] { startLoading(); });

  auto* label2 = new Caption(this, "Label2", twips(360, 240, 1575, 255), "TIME SPEED :");
  label2->setFont(gulim(9, true));
  auto* label3 = new Caption(this, "Label3", twips(360, 600, 2055, 255), "COUNT SPEED :");
  label3->setFont(gulim(9, true));
  auto* label4 = new Caption(this, "Label4", twips(360, 1320, 855, 255), "LEVEL :");
  label4->setFont(gulim(9, true));

  label5_ = new Caption(this, "Label5", twips(3120, 600, 1335, 375), QStringLiteral("홈 페 이 지"));
  label5_->setFont(gulim(12, true));
  label5_->onMove([this] { highlight(label5_); });
  // The launcher goes on running whether or not a browser opens; if none does, say so.
  label5_->onClick([this] {
    if (!sys().openUrl(PELK_HOMEPAGE)) homePageNotOpened();
  });

  label6_ = new Caption(this, "Label6", twips(3120, 960, 1335, 375), "E X I T");
  label6_->setFont(gulim(12, true));
  label6_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label6_->onMove([this] { highlight(label6_); });
  label6_->onClick([this] { endProgram(); });

  new Caption(this, "Label7", twips(0, 2040, 4935, 255),
              QStringLiteral("Made by VELMARIX TEAM · Zentu"));

  auto* label8 = new Caption(this, "Label8", twips(3840, 1560, 615, 255), "Ver 1.1");
  label8->setAlignment(Qt::AlignRight | Qt::AlignTop);
  setTextColour(label8, QColor(0, 0, 255));

  // Child windows, in the keyboard focus order. Command1 to Command3 lie just right of the
  // client area: never seen, never clicked, but reached by Tab and pressed by Space or Enter.
  command1_ = button(this, "Command1", twips(4920, 120, 1815, 495), QStringLiteral("게 임 실 행"));
  connect(command1_, &QPushButton::clicked, this, [this] { openGame(); });
  auto* command2 = button(this, "Command2", twips(4920, 720, 1815, 495),
                          QStringLiteral("VELMARIX TEAM HOMEPAGE 접속"));
  auto* command3 =
      button(this, "Command3", twips(4920, 1320, 1815, 495), QStringLiteral("런처 종료"));
  connect(command3, &QPushButton::clicked, this, [this] { endProgram(); });

  text1_ = textBox(this, "Text1", twips(1920, 240, 375, 270), QStringLiteral("0.1"));
  text2_ = textBox(this, "Text2", twips(2160, 600, 495, 270), QStringLiteral("1"));

  auto* command4 = button(this, "Command4", twips(1320, 1200, 495, 375), QStringLiteral("하"));
  connect(command4, &QPushButton::clicked, this, [this] { preset(0.1, 1); });
  auto* command5 = button(this, "Command5", twips(1920, 1200, 495, 375), QStringLiteral("중"));
  connect(command5, &QPushButton::clicked, this, [this] { preset(0.2, 1.3); });
  auto* command6 = button(this, "Command6", twips(2520, 1200, 495, 375), QStringLiteral("상"));
  connect(command6, &QPushButton::clicked, this, [this] { preset(0.3, 1.5); });

  QWidget* order[] = {command1_, command2, command3, text1_, text2_, command4, command5, command6};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // The loading panel, above Text2 where the two overlap.
  frame1_ = panel(this, "Frame1", twips(1080, 720, 2775, 375));
  frame1_->setAttribute(Qt::WA_NoMousePropagation);
  auto* label9 = new Caption(frame1_, "Label9", twips(240, 120, 2415, 255),
                             QStringLiteral("게임을 로드합니다."));
  label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  new Outline(frame1_, "Shape1", twips(0, 0, 2775, 375));
  timer1_ = new QTimer(frame1_);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(2000);
  connect(timer1_, &QTimer::timeout, this, [this] { openGame(); });
  frame1_->hide();

  // The error panel, top of the stacking order.
  frame2_ = new ErrorPanel(this, [this] { shape2_->hide(); });
  frame2_->setObjectName(QStringLiteral("Frame2"));
  frame2_->setGeometry(twips(480, 240, 3855, 1335));
  frame2_->setAutoFillBackground(true);
  {
    QPalette p = frame2_->palette();
    p.setColor(QPalette::Window, Qt::white);
    frame2_->setPalette(p);
  }
  auto* label10 = new Caption(frame2_, "Label10", twips(0, 120, 3855, 255),
                              QStringLiteral("게 임 설 정   ERROR 메시지"));
  label10->setFont(gulim(9, true));
  label10->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  new Caption(frame2_, "Label11", twips(120, 480, 3615, 255),
              QString::fromUtf8(kSettingsNotNumbers.data(),
                                static_cast<qsizetype>(kSettingsNotNumbers.size())));
  auto* label12 =
      new Caption(frame2_, "Label12", twips(1440, 960, 1095, 255), QStringLiteral("확 인"));
  label12->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label12->setAutoFillBackground(true);
  {
    QPalette p = label12->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    label12->setPalette(p);
  }
  label12->onMove([this] { shape2_->show(); });
  label12->onClick([this] { frame2_->hide(); });
  shape2_ = new Outline(frame2_, "Shape2", twips(1440, 960, 1095, 255));
  shape2_->hide();
  new Outline(frame2_, "Shape3", twips(0, 0, 3855, 1335));
  frame2_->hide();

  command1_->setFocus();
  warnIfTextsUndrawable();
}

void Opener::warnIfTextsUndrawable() {
  // A letter that neither a text's font nor any font the system falls back on has shows as an
  // empty box. On a system without a Korean font that is every Korean letter of the launcher.
  static bool warned = false;
  if (warned) return;
  const auto drawable = [](const QWidget* w, const QString& text) {
    const QFontMetrics fm(w->font());
    for (char32_t c : text.toUcs4()) {
      if (!QChar::isSpace(c) && !fm.inFontUcs4(c)) return false;
    }
    return true;
  };
  bool ok = true;
  for (const QLabel* l : findChildren<QLabel*>()) ok = ok && drawable(l, l->text());
  for (const QPushButton* b : findChildren<QPushButton*>()) ok = ok && drawable(b, b->text());
  if (ok) return;
  warned = true;
  std::fprintf(stderr,
               "pelk: no font here has the launcher's Korean letters, so they show as empty "
               "boxes; %s\n",
               koreanFontAdvice());
}

std::string Opener::Text1() const {
  return text1_->text().toStdString();
}
std::string Opener::Text2() const {
  return text2_->text().toStdString();
}
std::string Opener::decimalPoint() const {
  return QLocale().decimalPoint().toStdString();
}

void Opener::Show() {
  show();
  raise();
  activateWindow();
}

void Opener::homePageNotOpened() {
  constexpr char kMessage[] =
      "브라우저를 열 수 없습니다. 웹 브라우저를 설치하거나 이 주소를 직접 여세요 (no web browser "
      "could be started: install one, or open this address yourself): " PELK_HOMEPAGE;
  // Once the game has started, a message box would stop it, hidden behind the full screen: the
  // line on stderr says it then.
  if (gameShown_) {
    std::fprintf(stderr, "pelk: %s\n", kMessage);
    return;
  }
  sys().messageBox(kMessage);
}

void Opener::paintEvent(QPaintEvent* event) {
  // Unscaled from the top-left corner; the window shows only part of the picture. Drawn one
  // rectangle of the region to paint at a time: inside one rectangle the picture is copied as it
  // is, where clipped to a region of several (a control shown or hidden) it would go through
  // the painter's general blending, which splits a large area among threads of Qt's pool that
  // it starts for it (about 1 MB each under Wine) and that then wait half a minute for more.
  QPainter p(this);
  for (const QRect& r : event->region()) {
    p.setClipRect(r);
    p.drawPixmap(0, clientTop_, background_);
  }
}

namespace {

// The screen a launcher first opens on: the one the game before it was on, which that game's
// program names in PELK_LAUNCHER_SCREEN for the program it starts (desktop/windowmode.h), or
// else `fallback`. The name is for this launcher only: it is dropped once read.
QScreen* firstScreen(QScreen* fallback) {
  const QString name = qEnvironmentVariable("PELK_LAUNCHER_SCREEN");
  if (name.isEmpty()) return fallback;
  qunsetenv("PELK_LAUNCHER_SCREEN");
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return fallback;
}

}  // namespace

void Opener::showEvent(QShowEvent* event) {
  if (!centred_ && !event->spontaneous()) {
    centred_ = true;
    if (QScreen* screen = firstScreen(this->screen())) {
      setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                      screen->availableGeometry()));
      keepPlaceOnceShown(this, geometry());
    }
  }
  QWidget::showEvent(event);
}

void Opener::mouseMoveEvent(QMouseEvent* event) {
  // The pointer is over the window where no control is.
  highlight(nullptr);
  shape2_->hide();
  event->accept();
}

void Opener::closeEvent(QCloseEvent* event) {
  event->ignore();
  endProgram();
}

void Opener::startLoading() {
  frame1_->show();
  // A running timer is left alone: a second click does not restart the countdown.
  if (!timer1_->isActive()) timer1_->start();
}

void Opener::openGame() {
  if (!gameShown_) {
    // A setting that is not a number would stop the game once the display is taken over;
    // refuse it here instead and say why.
    const std::string point = decimalPoint();
    if (!parseSetting(Text1(), point) || !parseSetting(Text2(), point)) {
      timer1_->stop();
      frame1_->hide();
      frame2_->show();
      return;
    }
    if (game_ == nullptr) return;
    gameShown_ = true;
  }
  // The first showing runs the whole game inside this call; later ones only show the window
  // that is already open.
  game_->Show();
}

void Opener::preset(double time, double count) {
  // Plain digits with the user's decimal separator, as the player would type them.
  const QString point = QLocale().decimalPoint();
  const auto written = [&](double v) {
    return QString::number(v, 'g', 6).replace(QLatin1Char('.'), point);
  };
  text1_->setText(written(time));
  text2_->setText(written(count));
}

void Opener::highlight(QLabel* on) {
  for (QLabel* l : {static_cast<QLabel*>(label1_), static_cast<QLabel*>(label5_),
                    static_cast<QLabel*>(label6_)}) {
    setTextColour(l, l == on ? QColor(255, 255, 0) : QColor(0, 0, 0));
  }
}

void Opener::endProgram() {
  // The desktop's end never returns; a test system records it and returns here.
  sys().endProgram();
}

}  // namespace pelk
