// The launcher window under Qt's offscreen platform, with a stand-in game view and a recorder
// as the desktop. Pointer and key events go in through the window, as the desktop's would, so
// that they reach whichever control lies on top at that point.
#include "launcher/opener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegion>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "headless/headless.h"
#include "launcher/titlebar.h"
#include "platform/setting.h"

using pelk::Opener;

namespace {

// The game view as the launcher sees it: the first Show() opens it and reads the two settings
// (as the real one does, once), then runs `game` inside the call; later calls only show it.
struct StandInGame : pelk::GameViewHandle {
  // The launcher is kept by reference, so it has to exist before this object does; init() builds
  // the two in that order.
  explicit StandInGame(pelk::LauncherView& l) : launcher(l) {}
  void Show() override {
    // Counted before the early return, so `shows` is every call while `opens` stays at 0 or 1. A
    // later tick that only shows the open game again is seen as shows = 2, opens = 1.
    ++shows;
    if (opens > 0) return;
    // Raised before `game` runs. A Show() that arrives from inside `game`, while it pumps events,
    // then returns at the check above instead of starting a nested game.
    ++opens;
    text1 = launcher.Text1();
    text2 = launcher.Text2();
    // Parsed with the decimal point the launcher reports at this moment, so "0,1" under a German
    // locale and "0.1" under the C locale both come out as 0.1.
    timespeed = pelk::parseSetting(text1, launcher.decimalPoint());
    countspeed = pelk::parseSetting(text2, launcher.decimalPoint());
    if (game) game();
  }
  pelk::LauncherView& launcher;
  int shows = 0;
  int opens = 0;
  std::string text1, text2;
  std::optional<double> timespeed, countspeed;
  std::function<void()> game;
};

// The recorder, with a desktop on which no browser can be started.
struct TestSystem : pelk::HeadlessSystem {
  bool openUrl(const std::string& url) override {
    // The recorder is called first so that it runs even with noBrowser set; with the operands
    // swapped, && would skip it and the attempt would leave no trace in `urls`.
    return pelk::HeadlessSystem::openUrl(url) && !noBrowser;
  }
  bool noBrowser = false;
};

// WCAG's contrast ratio of two colours, from their relative luminances.
double luminance(const QColor& c) {
  // Undoes the sRGB transfer curve for one channel in 0..1: linear near black, a power curve
  // above. Black gives luminance 0 and white gives 1, as the three weights add up to 1.
  const auto lin = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// Taking the larger luminance as the numerator makes the order of the arguments irrelevant. White
// against black gives (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there is; equal colours give
// 1.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);

}  // namespace

class OpenerTest : public QObject {
  Q_OBJECT

 private:
  // The three objects are owned here, while pelk::setSystem() and setGameView() are handed plain
  // pointers to them. cleanup() therefore releases them in a fixed order rather than leaving it to
  // the members' destructors.
  std::unique_ptr<TestSystem> system_;
  std::unique_ptr<Opener> opener_;
  std::unique_ptr<StandInGame> game_;

  // Finds a control, or with T = QTimer the timer, by object name at any depth below the launcher,
  // so controls inside the panels are found too. A wrong name aborts the whole run through qFatal,
  // which is why callers use the result without a null check.
  template <typename T = QWidget>
  T* w(const char* name) {
    T* found = opener_->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
  }
  QTimer* timer1() { return w<QTimer>("Timer1"); }
  // A widget has a window handle only once its native window exists, so this is usable only after
  // the show() in init().
  QWindow* window() { return opener_->windowHandle(); }
  // Gives the centre in window coordinates, through any panels in between. Label12 is 73 x 17 at
  // (96, 64) in Frame2, itself at (32, 16): its centre (36, 8) becomes (164, 88). It works for
  // hidden controls as well, so it does not prove that the control can be reached there.
  QPoint centreOf(const char* name) {
    QWidget* c = w(name);
    return c->mapTo(opener_.get(), c->rect().center());
  }
  // The press goes to whatever lies on top at the point. With the error panel open, a click at the
  // centre of Label1, (256, 28), lands on Frame2, which covers x 32..288 and y 16..104.
  void clickAt(QPoint p) { QTest::mouseClick(window(), Qt::LeftButton, {}, p); }
  void click(const char* name) { clickAt(centreOf(name)); }
  // Sent to the window, so the key reaches the control that has the focus. Tests that press Space
  // for Command1 depend on it still having its initial focus.
  void key(Qt::Key k) { QTest::keyClick(window(), k); }
  QString focused() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("(none)");
  }
  // WindowText is the palette role a label paints its text with, so this reads the highlight
  // colour without looking at pixels.
  QColor colour(const char* name) { return w(name)->palette().color(QPalette::WindowText); }

 private slots:
  void init() {
    // Presets and settings depend on the default locale, and some tests change it. Starting from C
    // fixes the decimal point as "." for every test that does not choose another.
    QLocale::setDefault(QLocale::c());
    system_ = std::make_unique<TestSystem>();
    pelk::setSystem(system_.get());
    opener_ = std::make_unique<Opener>();
    game_ = std::make_unique<StandInGame>(*opener_);
    // The launcher and the game view need each other: the view takes the launcher in its
    // constructor, and the launcher gets the view afterwards through this call.
    opener_->setGameView(game_.get());
    opener_->show();
    // Without an active window QApplication::focusWidget() is null, and the tests of focus and
    // keys would fail for no reason of the launcher's.
    QVERIFY(QTest::qWaitForWindowActive(opener_.get()));
  }

  void cleanup() {
    // The launcher goes first because it was given a pointer to the game view. The recorder is
    // deregistered before it is destroyed, so the global pointer never refers to a dead object.
    opener_.reset();
    game_.reset();
    pelk::setSystem(nullptr);
    system_.reset();
    QLocale::setDefault(QLocale::c());
  }

  void windowAndPictures() {
    QCOMPARE(opener_->windowTitle(), QStringLiteral("아싸 Zentu의 팔굽혀 펴기 게임 Luncher"));
    QCOMPARE(opener_->size(), QSize(326, 160));
    QCOMPARE(opener_->minimumSize(), QSize(326, 160));
    // Equal minimum and maximum sizes are what make the window unresizable.
    QCOMPARE(opener_->maximumSize(), QSize(326, 160));
    const Qt::WindowFlags f = opener_->windowFlags();
    QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));

    // Centred on the screen.
    const QRect screen = opener_->screen()->availableGeometry();
    // One pixel of slack covers the integer halving in QRect::center() for even and odd sizes.
    QVERIFY(qAbs(opener_->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(opener_->geometry().center().y() - screen.center().y()) <= 1);

    // The pictures decode (JPEG and ICO) at their own sizes.
    const QImage background(QStringLiteral(":/launcher/background.jpg"));
    // Larger than the 326 x 160 window, so only its top-left part can be seen.
    QCOMPARE(background.size(), QSize(472, 339));
    // The same size as the Image1 label in geometry_data(), so the title picture fills the label
    // without scaling.
    QCOMPARE(w<QLabel>("Image1")->pixmap().size(), QSize(297, 123));
    QVERIFY(!opener_->windowIcon().isNull());
    QVERIFY(opener_->windowIcon().availableSizes().contains(QSize(39, 37)));

    // The background shows unscaled from the top-left corner where no control lies on it.
    const QImage shot = opener_->grab().toImage();
    for (QPoint p : {QPoint(2, 2), QPoint(320, 50), QPoint(5, 157), QPoint(200, 158)}) {
      // Checked first, so that a control moved onto a sample point is reported as such and not as
      // a wrong background colour.
      QVERIFY2(opener_->childAt(p) == nullptr,
               qPrintable(QString("(%1,%2)").arg(p.x()).arg(p.y())));
      const QColor got = shot.pixelColor(p), want = background.pixelColor(p);
      // Each channel may differ by up to 2 of 255 levels between the decoded file and the painted
      // window.
      QVERIFY2(qAbs(got.red() - want.red()) <= 2 && qAbs(got.green() - want.green()) <= 2 &&
                   qAbs(got.blue() - want.blue()) <= 2,
               qPrintable(QString("(%1,%2)").arg(p.x()).arg(p.y())));
    }
  }

  // A paint of a region of several rectangles of the background picture (a control shown or
  // hidden over it) draws it all on the window's own thread, as the whole window's paint does:
  // Qt's pool, whose one thread a task holds here until the paint is over, is not waited on; and
  // the region shows what the whole window shows there. (The region is the picture's two sides
  // beside the title, every row of the window, where no control lies.)
  void paintOfARegionStaysOnItsThread() {
    const QRect title = w("Image1")->geometry();
    const QRegion region =
        QRegion(0, 0, title.left(), opener_->height()) +
        QRegion(title.right() + 1, 0, opener_->width() - title.right() - 1, opener_->height());
    QVERIFY(region.rectCount() > 1);
    for (const QRect& r : region) {
      for (QPoint p : {r.topLeft(), r.bottomRight(), r.center()}) {
        QVERIFY2(opener_->childAt(p) == nullptr,
                 qPrintable(QString("(%1,%2)").arg(p.x()).arg(p.y())));
      }
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore paintOver;
    std::atomic<bool> waitedOn{false};
    pool->start([&] { waitedOn = !paintOver.tryAcquire(1, 30000); });
    opener_->repaint(region);
    paintOver.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    QVERIFY2(!waitedOn, "the paint waited on Qt's thread pool");

    const QImage whole = opener_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage part(opener_->size(), QImage::Format_RGB32);
    part.fill(QColor(255, 0, 255));
    opener_->render(&part, QPoint(), region);
    for (int y = 0; y < part.height(); ++y) {
      for (int x = 0; x < part.width(); ++x) {
        const QRgb want = region.contains(QPoint(x, y)) ? whole.pixel(x, y) : qRgb(255, 0, 255);
        QVERIFY2(part.pixel(x, y) == want, qPrintable(QString("(%1,%2)").arg(x).arg(y)));
      }
    }
  }

  // The row name is also the object name of the control; geometry() looks it up through the data
  // tag. Positions are relative to the parent: Label9 at (16, 8) in Frame1 at (72, 48) lies at
  // (88, 56) in the window.
  void geometry_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");  // pixels: twips / 15
    const auto row = [](const char* name, const char* parent, int l, int t, int wd, int h) {
      QTest::newRow(name) << QString::fromLatin1(parent) << QRect(l, t, wd, h);
    };
    row("Frame2", "opener", 32, 16, 257, 89);
    row("Shape3", "Frame2", 0, 0, 257, 89);
    row("Shape2", "Frame2", 96, 64, 73, 17);
    row("Label12", "Frame2", 96, 64, 73, 17);
    row("Label11", "Frame2", 8, 32, 241, 17);
    row("Label10", "Frame2", 0, 8, 257, 17);
    row("Frame1", "opener", 72, 48, 185, 25);
    row("Shape1", "Frame1", 0, 0, 185, 25);
    row("Label9", "Frame1", 16, 8, 161, 17);
    row("Command6", "opener", 168, 80, 33, 25);
    row("Command5", "opener", 128, 80, 33, 25);
    row("Command4", "opener", 88, 80, 33, 25);
    row("Text2", "opener", 144, 40, 33, 18);
    row("Text1", "opener", 128, 16, 25, 18);
    // The three buttons at x = 328 start beyond the window's width of 326, so they can be reached
    // by keyboard only.
    row("Command3", "opener", 328, 88, 121, 33);
    row("Command2", "opener", 328, 48, 121, 33);
    row("Command1", "opener", 328, 8, 121, 33);
    row("Label8", "opener", 256, 104, 41, 17);
    row("Label7", "opener", 0, 136, 329, 17);
    row("Label6", "opener", 208, 64, 89, 25);
    row("Label5", "opener", 208, 40, 89, 25);
    row("Label4", "opener", 24, 88, 57, 17);
    row("Label3", "opener", 24, 40, 137, 17);
    row("Label2", "opener", 24, 16, 105, 17);
    row("Label1", "opener", 208, 16, 97, 25);
    row("Image1", "opener", 16, 8, 297, 123);
  }
  void geometry() {
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    QWidget* c = w(QTest::currentDataTag());
    QCOMPARE(c->parentWidget()->objectName(), parent);
    QCOMPARE(c->geometry(), rect);
  }

  // Rows with an empty text check only whether the control is hidden. The alignment is compared
  // for labels alone; for buttons and text boxes the column is a filler.
  void appearance_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points");  // 0: the launcher's own 9 pt regular
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("align");  // horizontal alignment of a label
    const auto row = [](const char* name, const char* text, int pt, bool bold, bool shown,
                        Qt::Alignment a) {
      QTest::newRow(name) << QString::fromUtf8(text) << pt << bold << shown << int(a);
    };
    const Qt::Alignment L = Qt::AlignLeft, C = Qt::AlignHCenter, R = Qt::AlignRight;
    row("Frame2", "", 0, false, false, L);
    row("Shape2", "", 0, false, false, L);
    row("Label12", "확 인", 0, false, true, C);
    row("Label11", "ERROR : 설정창엔 숫자만 들어가야 합니다.", 0, false, true, L);
    row("Label10", "게 임 설 정   ERROR 메시지", 9, true, true, C);
    row("Frame1", "", 0, false, false, L);
    row("Label9", "게임을 로드합니다.", 0, false, true, C);
    row("Command6", "상", 0, false, true, L);
    row("Command5", "중", 0, false, true, L);
    row("Command4", "하", 0, false, true, L);
    row("Text2", "1", 0, false, true, L);
    row("Text1", "0.1", 0, false, true, L);
    row("Command3", "런처 종료", 0, false, true, L);
    row("Command2", "VELMARIX TEAM HOMEPAGE 접속", 0, false, true, L);
    row("Command1", "게 임 실 행", 0, false, true, L);
    row("Label8", "Ver 1.1", 0, false, true, R);
    row("Label7", "Made by VELMARIX TEAM · Zentu", 0, false, true, L);
    row("Label6", "E X I T", 12, true, true, C);
    row("Label5", "홈 페 이 지", 12, true, true, L);
    row("Label4", "LEVEL :", 9, true, true, L);
    row("Label3", "COUNT SPEED :", 9, true, true, L);
    row("Label2", "TIME SPEED :", 9, true, true, L);
    row("Label1", "게 임 시 작", 12, true, true, L);
  }
  void appearance() {
    QFETCH(QString, text);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(bool, shown);
    QFETCH(int, align);
    QWidget* c = w(QTest::currentDataTag());
    // isHidden() and not isVisible(): a label inside a hidden panel is not visible, yet it is not
    // itself hidden and appears as soon as its panel does.
    QCOMPARE(!c->isHidden(), shown);
    if (text.isEmpty()) return;
    // A panel's texts are looked at as the panel shows them.
    for (QWidget* p = c->parentWidget(); p != opener_.get(); p = p->parentWidget()) p->show();

    QString got;
    if (auto* l = qobject_cast<QLabel*>(c)) {
      got = l->text();
      QCOMPARE(int(l->alignment() & Qt::AlignHorizontal_Mask), align);
      // Plain text keeps the label from treating its contents as rich text.
      QVERIFY(l->textFormat() == Qt::PlainText);
    } else if (auto* b = qobject_cast<QPushButton*>(c)) {
      got = b->text();
    } else if (auto* t = qobject_cast<QLineEdit*>(c)) {
      got = t->text();
    }
    QCOMPARE(got, text);

    // "굴림" resolves to a Korean font here, and every character has a glyph in it: nothing
    // shows as a box.
    // Bold texts take a Korean face that has a bold of its own: the face found must be a bold
    // one, not a regular face that Qt thickens.
    const QFont font = c->font();
    QCOMPARE(font.pointSize(), points == 0 ? 9 : points);
    QCOMPARE(font.bold(), bold);
    // QFont holds what was asked for, QFontInfo what the system found for it. The request is
    // compared exactly below, while the family found may be one of several.
    const QFontInfo info(font);
    const QString family = info.family();
    if (bold) {
      QCOMPARE(font.families(), Opener::boldKoreanFamilies());
      QVERIFY2(family == "NanumGothic" || family == "Noto Sans CJK KR", qPrintable(family));
      QVERIFY2(info.styleName() == "Bold", qPrintable(info.styleName()));
    } else {
      QCOMPARE(font.family(), QStringLiteral("굴림"));
      QVERIFY2(family == "Baekmuk Gulim" || family == "Gulim" || family == "NanumGothic" ||
                   family == "Noto Sans CJK KR",
               qPrintable(family));
    }
    const QFontMetrics fm(font);
    // toUcs4() yields whole code points, so a character outside the basic plane would be looked up
    // as one and not as two surrogates.
    for (char32_t ch : text.toUcs4()) {
      QVERIFY2(fm.inFontUcs4(ch),
               qPrintable(QString("U+%1 in %2").arg(uint(ch), 4, 16).arg(family)));
    }
    // Labels show their whole text on one line.
    if (qobject_cast<QLabel*>(c)) {
      QVERIFY2(fm.horizontalAdvance(text) <= c->width(),
               qPrintable(QString("%1 > %2").arg(fm.horizontalAdvance(text)).arg(c->width())));
      // Narrowed no further than it needs: at every wider stretch the text would not fit.
      const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
      // A label at stretch 95 is tried at 96 to 100, and its text must be too wide at each of
      // them. At 100 the loop does not run, since nothing was narrowed.
      for (int wider = stretch + 1; wider <= 100; ++wider) {
        QFont f = font;
        f.setStretch(wider);
        QVERIFY2(QFontMetrics(f).horizontalAdvance(text) > c->width(),
                 qPrintable(QString("fits at %1, narrowed to %2").arg(wider).arg(stretch)));
      }
      QVERIFY(fm.height() <= c->height() + 1);
    }
  }

  void menuLabelsReadOnTheirPlates() {
    // Black text on the title picture behind the three menu labels reaches 4.5 : 1 at every
    // pixel, as the picture was decoded.
    const QImage title = w<QLabel>("Image1")->pixmap().toImage();
    // Moves the label from window to picture coordinates: Label1 at (208, 16) less Image1 at (16,
    // 8) is (192, 8), and its 97 pixels end at x = 288, inside the 297 of the picture.
    const QPoint origin = w("Image1")->pos();
    for (const char* name : {"Label1", "Label5", "Label6"}) {
      const QRect r = w(name)->geometry().translated(-origin);
      QVERIFY(title.rect().contains(r));
      // Any start above 21, the highest possible ratio, will do, because the first pixel replaces
      // it.
      double worst = 100;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
          worst = std::min(worst, contrast(title.pixelColor(x, y), kBlack));
        }
      }
      // Against black the ratio is (L + 0.05) / 0.05, so 4.5 asks for a luminance of at least
      // 0.175 at the darkest pixel behind the label.
      QVERIFY2(worst >= 4.5, qPrintable(QString("%1: %2 : 1").arg(name).arg(worst)));
    }
  }

  void coloursAndStacking() {
    const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7",
                             "Label9", "Label10", "Label11", "Label12"}) {
      QCOMPARE(colour(name), buttonText);
    }
    QCOMPARE(colour("Label8"), QColor(0, 0, 255));
    // Label1 is transparent so that the title picture shows behind it, while Label12 paints a
    // button-coloured plate of its own.
    QVERIFY(!w("Label1")->autoFillBackground());
    QVERIFY(w("Label12")->autoFillBackground());
    QCOMPARE(w("Label12")->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));
    QCOMPARE(w("Frame1")->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(w("Frame2")->palette().color(QPalette::Window), QColor(Qt::white));

    // The outlines: one pixel in the window-text colour along the panel's edge, white inside.
    w("Frame2")->show();
    const QImage panel = w("Frame2")->grab().toImage();
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    // Two opposite corners and the middles of the top and left edges. The panel is 257 x 89, so
    // its last pixel is (256, 88).
    for (QPoint p : {QPoint(0, 0), QPoint(256, 88), QPoint(128, 0), QPoint(0, 44)}) {
      QCOMPARE(panel.pixelColor(p), windowText);
    }
    QCOMPARE(panel.pixelColor(QPoint(1, 1)), QColor(Qt::white));
    QCOMPARE(panel.pixelColor(QPoint(255, 87)), QColor(Qt::white));
    // Hidden again before the hit tests: Frame2 covers (150, 50) and would be found there instead
    // of Text2.
    w("Frame2")->hide();

    // What the pointer meets at a point: labels above the picture, child windows above labels,
    // the loading panel above Text2, the pointer passing through the outlines.
    QCOMPARE(opener_->childAt(centreOf("Label1"))->objectName(), QStringLiteral("Label1"));
    QCOMPARE(opener_->childAt(QPoint(60, 120))->objectName(), QStringLiteral("Image1"));
    // Label3 covers this point as well, with x 24..160 and y 40..56; the text box has to win.
    QCOMPARE(opener_->childAt(QPoint(150, 50))->objectName(), QStringLiteral("Text2"));
    QCOMPARE(opener_->childAt(QPoint(150, 44))->objectName(), QStringLiteral("Text2"));
    w("Frame1")->show();
    // Two pixels below the top of Frame1 and above Label9, so the panel itself is hit.
    QCOMPARE(opener_->childAt(QPoint(150, 50))->objectName(), QStringLiteral("Frame1"));
    QCOMPARE(opener_->childAt(QPoint(253, 50))->objectName(), QStringLiteral("Frame1"));
    QCOMPARE(opener_->childAt(QPoint(220, 60))->objectName(), QStringLiteral("Label9"));
    w("Frame2")->show();
    // Shape2 has exactly the rectangle of Label12. Were it to take pointer events, the label under
    // it could not be clicked once the outline shows.
    w("Shape2")->show();
    QCOMPARE(opener_->childAt(centreOf("Label12"))->objectName(), QStringLiteral("Label12"));
    // In Frame2's own coordinates this is (10, 55), below Label11 and left of Label12. Shape3
    // spans the whole panel there and must let the pointer through.
    QCOMPARE(opener_->childAt(QPoint(42, 71))->objectName(), QStringLiteral("Frame2"));
    QCOMPARE(opener_->childAt(QPoint(150, 44))->objectName(), QStringLiteral("Frame2"));
  }

  void focusOrder() {
    QCOMPARE(focused(), QStringLiteral("Command1"));
    // Begins with the control after Command1, which has the focus at the start, and ends with the
    // wrap back to it.
    const QStringList order = {"Command2", "Command3", "Text1",    "Text2",
                               "Command4", "Command5", "Command6", "Command1"};
    for (const QString& next : order) {
      key(Qt::Key_Tab);
      QCOMPARE(focused(), next);
    }
    // The reversed list begins with Command1, where the focus already is. Moving that entry to the
    // end gives the order for Shift+Tab: Command6, Command5, and so on down to Command2, then
    // Command1.
    QStringList back = order;
    std::reverse(back.begin(), back.end());
    back.removeFirst();
    back.append("Command1");
    for (const QString& prev : back) {
      key(Qt::Key_Backtab);
      QCOMPARE(focused(), prev);
    }
    // The first three are in the focus order yet outside the client area.
    for (const char* name : {"Command1", "Command2", "Command3"}) {
      QVERIFY(!opener_->rect().intersects(w(name)->geometry()));
    }
    // Passing the focus over the buttons must not trigger any of them.
    QCOMPARE(system_->ends, 0);
    QCOMPARE(game_->shows, 0);
  }

  void keyOnCommand1_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
  }
  void keyOnCommand1() {
    QFETCH(int, key);
    // Starts as true so that the check below also fails if the game never runs.
    bool loadingShown = true;
    game_->game = [&] { loadingShown = w("Frame1")->isVisible(); };
    // `this->` is needed because the fetched column `key` hides the member function of that name.
    this->key(Qt::Key(key));
    QCOMPARE(game_->opens, 1);  // at once, inside the key press
    QVERIFY(!loadingShown);
    // Command1 opens the game directly; the countdown belongs to Label1 alone.
    QVERIFY(!timer1()->isActive());
    QCOMPARE(game_->text1, std::string("0.1"));
    QCOMPARE(game_->text2, std::string("1"));
  }

  // The text columns hold what the boxes show in the given locale, the number columns what the
  // game view parses from them. "상" under de_DE writes "0,3" and "1,5" and still yields 0.3 and
  // 1.5.
  void presets_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("count");
    QTest::newRow("하") << "Command4"
                        << "C"
                        << "0.1"
                        << "1" << 0.1 << 1.0;
    QTest::newRow("중") << "Command5"
                        << "C"
                        << "0.2"
                        << "1.3" << 0.2 << 1.3;
    QTest::newRow("상") << "Command6"
                        << "C"
                        << "0.3"
                        << "1.5" << 0.3 << 1.5;
    QTest::newRow("ko_KR 중") << "Command5"
                              << "ko_KR"
                              << "0.2"
                              << "1.3" << 0.2 << 1.3;
    QTest::newRow("de_DE 하") << "Command4"
                              << "de_DE"
                              << "0,1"
                              << "1" << 0.1 << 1.0;
    QTest::newRow("de_DE 상") << "Command6"
                              << "de_DE"
                              << "0,3"
                              << "1,5" << 0.3 << 1.5;
  }
  void presets() {
    QFETCH(QString, button);
    QFETCH(QString, locale);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(double, time);
    QFETCH(double, count);
    // Changed after init() has built the launcher, so the presets have to look up the decimal
    // point when clicked, not at start-up.
    QLocale::setDefault(QLocale(locale));
    const QByteArray name = button.toLatin1();

    // Over typed text: both boxes are overwritten.
    clickAt(centreOf("Text1"));
    QCOMPARE(focused(), QStringLiteral("Text1"));
    QTest::keyClicks(w("Text1"), "777");
    w<QLineEdit>("Text2")->setText(QStringLiteral("한글"));
    QVERIFY(w<QLineEdit>("Text1")->text().contains("777"));
    click(name.constData());
    QCOMPARE(w<QLineEdit>("Text1")->text(), text1);
    QCOMPARE(w<QLineEdit>("Text2")->text(), text2);

    // While the loading panel shows, before the first tick: the game view reads the preset.
    w<QLineEdit>("Text1")->setText("9");
    w<QLineEdit>("Text2")->setText("9");
    // Leaves time for the preset click between the click on Label1 and the first tick.
    timer1()->setInterval(100);
    click("Label1");
    QVERIFY(w("Frame1")->isVisible());
    // The preset buttons begin at y = 80 and the loading panel ends at y = 72, so they stay within
    // reach while it shows.
    click(name.constData());
    QCOMPARE(game_->opens, 0);
    QTRY_COMPARE(game_->opens, 1);
    QCOMPARE(QString::fromStdString(game_->text1), text1);
    QCOMPARE(QString::fromStdString(game_->text2), text2);
    QCOMPARE(game_->timespeed, std::optional<double>(time));
    QCOMPARE(game_->countspeed, std::optional<double>(count));
  }

  void timer() {
    QCOMPARE(timer1()->interval(), 2000);
    QVERIFY(!timer1()->isActive());
    QVERIFY(!timer1()->isSingleShot());

    // The game runs inside the first tick and pumps events there, as the real one does; the
    // timer must not open it again from inside.
    timer1()->setInterval(20);
    // -1 stands for a game that never ran, which no count of calls can equal.
    int showsDuringGame = -1;
    game_->game = [&] {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      showsDuringGame = game_->shows;
    };
    click("Label1");
    QVERIFY(w("Frame1")->isVisible());
    QVERIFY(timer1()->isActive());
    QCOMPARE(game_->shows, 0);
    QTRY_COMPARE(game_->opens, 1);
    QCOMPARE(showsDuringGame, 1);

    // Later ticks only show the open game view again; the timer keeps running, and what the
    // boxes hold now no longer matters.
    w<QLineEdit>("Text1")->setText("abc");
    QTRY_VERIFY(game_->shows >= 3);
    QCOMPARE(game_->opens, 1);
    QVERIFY(timer1()->isActive());
    QVERIFY(!w("Frame2")->isVisible());
    QCOMPARE(game_->text1, std::string("0.1"));
  }

  void secondClickOnGameStart() {
    // A second click while the panel shows leaves the countdown running as it was.
    click("Label1");
    QVERIFY(timer1()->isActive());
    QTest::qWait(50);
    const int before = timer1()->remainingTime();
    // A restart would put the remaining time back to nearly 2000 ms, above the value taken after
    // the 50 ms wait. The click does reach Label1, since its centre at y = 28 lies above the
    // loading panel.
    click("Label1");
    QVERIFY(timer1()->isActive());
    QVERIFY2(
        timer1()->remainingTime() <= before,
        qPrintable(QString("%1 ms left, %2 before").arg(timer1()->remainingTime()).arg(before)));
    QCOMPARE(game_->shows, 0);
  }

  void doubleClicks() {
    // The second press of a double-click is no click.
    QTest::mouseDClick(window(), Qt::LeftButton, {}, centreOf("Label5"));
    QCOMPARE(system_->urls.size(), std::size_t(1));
    QTest::mouseDClick(window(), Qt::LeftButton, {}, centreOf("Label6"));
    QCOMPARE(system_->ends, 1);
  }

  void hover() {
    // One pointer move and the state expected after it: the text colours of the three menu labels
    // and whether Shape2 is shown. The steps build on each other, because many controls leave the
    // state as the previous step made it.
    struct Step {
      const char* over;  // a control's name, or "bare" / "frame2 bare"
      QColor l1, l5, l6;
      bool shape2;
    };
    const QColor Y = kYellow, K = kBlack;
    const QColor B = QApplication::palette().color(QPalette::ButtonText);  // start colour
    // The QVERIFY2 macros return from this lambda only, so the test function has to ask
    // currentTestFailed() after a run before going on.
    const auto run = [&](std::initializer_list<Step> steps) {
      for (const Step& s : steps) {
        QPoint p;
        if (qstrcmp(s.over, "bare") == 0) {
          p = QPoint(320, 50);
        } else if (qstrcmp(s.over, "frame2 bare") == 0) {
          p = QPoint(42, 71);
        } else if (qstrcmp(s.over, "Image1") == 0) {
          p = QPoint(60, 120);
        } else if (qstrcmp(s.over, "Label1 beside Frame2") == 0) {
          p = QPoint(300, 28);
        } else if (qstrcmp(s.over, "Frame1 over Label5") == 0) {
          p = QPoint(253, 50);
        } else {
          p = centreOf(s.over);
        }
        QTest::mouseMove(window(), p);
        const QString where = QString::fromLatin1(s.over);
        QVERIFY2(colour("Label1") == s.l1, qPrintable(where));
        QVERIFY2(colour("Label5") == s.l5, qPrintable(where));
        QVERIFY2(colour("Label6") == s.l6, qPrintable(where));
        // Shape2 is a child of Frame2, so its own hidden flag is read; isVisible() would be false
        // whenever the panel is closed.
        QVERIFY2(!w("Shape2")->isHidden() == s.shape2, qPrintable(where));
      }
    };
    // Some styles track the pointer over buttons and text boxes; a move onto them must still
    // change nothing.
    for (const char* name : {"Command4", "Command6", "Text1", "Text2"}) {
      w(name)->setMouseTracking(true);
    }
    // Entering a menu label turns it yellow and the other two black. The picture and the bare
    // window turn all three black, and every other control leaves them alone: Label6 stays yellow
    // from its own step through to Label8. The start colour is gone after the first highlight.
    run({
        {"Label2", B, B, B, false},
        {"Label1", Y, K, K, false},
        {"Label2", Y, K, K, false},
        {"Label5", K, Y, K, false},
        {"Text1", K, Y, K, false},
        {"Label6", K, K, Y, false},
        {"Command4", K, K, Y, false},
        {"Text2", K, K, Y, false},
        {"Command6", K, K, Y, false},
        {"Label4", K, K, Y, false},
        {"Label8", K, K, Y, false},
        {"Image1", K, K, K, false},
        {"Label5", K, Y, K, false},
        {"bare", K, K, K, false},
        {"Label1", Y, K, K, false},
        {"Label7", Y, K, K, false},
    });
    if (QTest::currentTestFailed()) return;

    // The error panel, shown by a bad setting.
    w<QLineEdit>("Text1")->setText("x");
    // Pointer moves do not shift the focus, so Space still presses Command1.
    key(Qt::Key_Space);
    QVERIFY(w("Frame2")->isVisible());
    // Label12 shows the outline, and the bare panel and the bare window hide it again; labels, the
    // picture and the menu leave it as it is. None of the panel's parts touches the menu colours,
    // so Label1 keeps the yellow of the last run.
    run({
        {"Label12", Y, K, K, true},
        {"Label11", Y, K, K, true},
        {"Label10", Y, K, K, true},
        {"frame2 bare", Y, K, K, false},
        {"Label12", Y, K, K, true},
        {"Image1", K, K, K, true},
        {"Label1 beside Frame2", Y, K, K, true},
        {"bare", K, K, K, false},
        {"Label12", K, K, K, true},
    });
    if (QTest::currentTestFailed()) return;

    // The loading panel has no handling of its own, even where it lies over Label5.
    click("Label12");
    QVERIFY(!w("Frame2")->isVisible());
    // The outline was on when the panel closed, and closing it does not reset that, hence true
    // here and below.
    run({{"Label6", K, K, Y, true}});
    click("Label1");  // the pointer passes over Label1 on the way
    run({{"Frame1 over Label5", Y, K, K, true}, {"Label9", Y, K, K, true}});
    QCOMPARE(game_->opens, 0);
  }

  // For rows that do not open the game, the two numbers are fillers that settings() does not read.
  void settings_data() {
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("byTimer");  // else by Command1
    QTest::addColumn<bool>("opens");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("count");
    // Empty, not a number, too many separators, too large for a double, and the two special values
    // by name: each is tried in either box while the other holds a good value.
    for (const char* bad : {"", "abc", "1,2,3", "1e999", "nan", "inf"}) {
      QTest::addRow("Text1 '%s'", bad) << bad << "1" << false << false << 0.0 << 0.0;
      QTest::addRow("Text2 '%s'", bad) << "0.1" << bad << false << false << 0.0 << 0.0;
    }
    QTest::newRow("tick, Text1 'abc'") << "abc"
                                       << "1" << true << false << 0.0 << 0.0;
    QTest::newRow("tick, Text2 '1,2,3'") << "0.1"
                                         << "1,2,3" << true << false << 0.0 << 0.0;
    QTest::newRow("2 / 0.5") << "2"
                             << "0.5" << false << true << 2.0 << 0.5;
    // Negative numbers and surrounding blanks are accepted, and the game view gets the text with
    // its blanks.
    QTest::newRow("-1 / ' 0 '") << "-1"
                                << " 0 " << false << true << -1.0 << 0.0;
    QTest::newRow("' 0 ' / -1") << " 0 "
                                << "-1" << false << true << 0.0 << -1.0;
    QTest::newRow("0.5 / 2") << "0.5"
                             << "2" << false << true << 0.5 << 2.0;
    QTest::newRow("tick, 2 / -1") << "2"
                                  << "-1" << true << true << 2.0 << -1.0;
    QTest::newRow("tick, ' 0 ' / 0.5") << " 0 "
                                       << "0.5" << true << true << 0.0 << 0.5;
  }
  void settings() {
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(bool, byTimer);
    QFETCH(bool, opens);
    QFETCH(double, time);
    QFETCH(double, count);
    w<QLineEdit>("Text1")->setText(text1);
    w<QLineEdit>("Text2")->setText(text2);
    // Attached before the countdown starts, so that the first tick is counted.
    QSignalSpy ticks(timer1(), &QTimer::timeout);
    if (byTimer) {
      timer1()->setInterval(20);
      click("Label1");
      QTRY_VERIFY(ticks.count() >= 1);
    } else {
      QCOMPARE(focused(), QStringLiteral("Command1"));
      key(Qt::Key_Space);
    }
    if (opens) {
      QCOMPARE(game_->opens, 1);
      QCOMPARE(QString::fromStdString(game_->text1), text1);  // passed on unchanged
      QCOMPARE(QString::fromStdString(game_->text2), text2);
      QCOMPARE(game_->timespeed, std::optional<double>(time));
      QCOMPARE(game_->countspeed, std::optional<double>(count));
      QVERIFY(!w("Frame2")->isVisible());
      // Opening the game does not stop a running countdown, and Command1 does not start one.
      QCOMPARE(timer1()->isActive(), byTimer);
    } else {
      QCOMPARE(game_->shows, 0);
      QVERIFY(w("Frame2")->isVisible());
      QVERIFY(!w("Frame1")->isVisible());
      QVERIFY(!timer1()->isActive());
      // Three intervals of 20 ms, enough for a timer still running to show itself.
      QTest::qWait(60);  // no tick comes after the stop
      QCOMPARE(ticks.count(), byTimer ? 1 : 0);
      QCOMPARE(game_->shows, 0);
      for (const char* name : {"Label10", "Label11", "Label12", "Shape3"}) {
        QVERIFY(w(name)->isVisible());
      }
    }
  }

  void errorPanelAndRetry() {
    w<QLineEdit>("Text2")->setText("abc");
    timer1()->setInterval(20);
    click("Label1");
    QTRY_VERIFY(w("Frame2")->isVisible());
    QVERIFY(!timer1()->isActive());

    // Clicks elsewhere on the panel do nothing; "확 인" hides it.
    click("Label11");
    clickAt(QPoint(42, 71));
    QVERIFY(w("Frame2")->isVisible());
    click("Label12");
    QVERIFY(!w("Frame2")->isVisible());
    QCOMPARE(game_->shows, 0);

    // A corrected setting starts the game as usual.
    w<QLineEdit>("Text2")->setText("1.5");
    // Works only because the panel was closed above: while open, it covers the centre of Label1.
    // The 20 ms interval set at the start still applies.
    click("Label1");
    QTRY_COMPARE(game_->opens, 1);
    QCOMPARE(game_->countspeed, std::optional<double>(1.5));
    QCOMPARE(system_->ends, 0);
  }

  void exits_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("duringGame");
    for (bool during : {false, true}) {
      for (const char* how : {"Label6", "Command3", "close box"}) {
        QTest::addRow("%s%s", how, during ? " during a game" : "") << how << during;
      }
    }
  }
  void exits() {
    QFETCH(QString, how);
    QFETCH(bool, duringGame);
    // Stays at -1 if exitNow fails early: a QCOMPARE inside the lambda leaves only the lambda, and
    // the check of this value after the call then fails the test.
    int endsBeforeReturn = -1;
    const auto exitNow = [&] {
      if (how == "Label6") {
        click("Label6");
      } else if (how == "Command3") {
        // Command3 lies outside the window and cannot be clicked, so it is focused and pressed by
        // key.
        w("Command3")->setFocus();
        QCOMPARE(focused(), QStringLiteral("Command3"));
        key(Qt::Key_Space);
      } else {
        opener_->close();
      }
      // Read before the event loop runs again: the end has to be requested within the click, key
      // press or close itself and not be queued for later.
      endsBeforeReturn = system_->ends;
    };
    bool restored = false;
    system_->setRestoreHook([&] { restored = true; });
    if (duringGame) {
      // The exit now comes from inside Show(), with the key press on Command1 still on the call
      // stack.
      game_->game = exitNow;
      key(Qt::Key_Space);  // Command1
      QCOMPARE(game_->opens, 1);
    } else {
      exitNow();
    }
    QCOMPARE(endsBeforeReturn, 1);
    // Still 1 after everything has returned, so the way back out of the game does not end the
    // program a second time.
    QCOMPARE(system_->ends, 1);
    // The recorder's restore hook must have run as part of ending, whichever way the user leaves.
    QVERIFY(restored);
    QCOMPARE(game_->opens, duringGame ? 1 : 0);
    QVERIFY(system_->urls.empty());
  }

  void ownTitleBar() {
    // Drawn on every Wayland platform of Qt's, and nowhere else.
    for (const char* platform : {"wayland", "wayland-egl", "wayland-xcomposite-egl"}) {
      QVERIFY2(pelk::TitleBar::drawnOn(QString::fromLatin1(platform)), platform);
    }
    for (const char* platform : {"xcb", "offscreen", "windows", "minimal", ""}) {
      QVERIFY2(!pelk::TitleBar::drawnOn(QString::fromLatin1(platform)), platform);
    }
    QVERIFY(opener_->findChild<pelk::TitleBar*>() == nullptr);

    Opener own(nullptr, true);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    const Qt::WindowFlags f = own.windowFlags();
    QVERIFY(f.testFlag(Qt::FramelessWindowHint));
    QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint) && !f.testFlag(Qt::WindowMaximizeButtonHint));
    constexpr int kBar = pelk::TitleBar::kHeight;
    QCOMPARE(own.size(), QSize(326, 160 + kBar));
    QCOMPARE(own.minimumSize(), own.maximumSize());

    // The bar across the top, with one button; every control below it where it lies in the
    // launcher without it.
    auto* bar = own.findChild<pelk::TitleBar*>();
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->geometry(), QRect(0, 0, 326, kBar));
    QCOMPARE(bar->findChildren<QAbstractButton*>().size(), 1);
    QVERIFY(bar->rect().contains(bar->closeBox()->geometry()));
    const auto controls = opener_->findChildren<QWidget*>();
    QVERIFY(controls.size() > 20);
    for (const QWidget* c : controls) {
      QVERIFY(!c->objectName().isEmpty());
      const auto* same = own.findChild<QWidget*>(c->objectName());
      QVERIFY2(same != nullptr, qPrintable(c->objectName()));
      QCOMPARE(same->mapTo(&own, QPoint(0, 0)),
               c->mapTo(opener_.get(), QPoint(0, 0)) + QPoint(0, kBar));
      QCOMPARE(same->size(), c->size());
    }
    // The background below the bar as without it.
    const QImage plain = opener_->grab().toImage(), shot = own.grab().toImage();
    for (QPoint p : {QPoint(2, 2), QPoint(320, 50), QPoint(5, 157)}) {
      QCOMPARE(shot.pixelColor(p + QPoint(0, kBar)), plain.pixelColor(p));
    }
    // The whole title, bold, in the space between the icon and the close box.
    QVERIFY(bar->titleFont().bold());
    QVERIFY(QFontMetrics(bar->titleFont()).horizontalAdvance(own.windowTitle()) <=
            bar->titleRect().width());
    QVERIFY(bar->titleRect().right() < bar->closeBox()->x());
    QCOMPARE(shot.pixelColor(bar->titleRect().right(), kBar / 2), QColor(pelk::TitleBar::kColour));

    // The close box is the window manager's close: the launcher ends the program.
    QTest::mouseClick(bar->closeBox(), Qt::LeftButton);
    QCOMPARE(system_->ends, 1);
  }

  void homePage() {
    click("Label5");
    QCOMPARE(system_->urls, std::vector<std::string>{PELK_HOMEPAGE});
    QVERIFY(std::string(PELK_HOMEPAGE).starts_with("http"));
    QCOMPARE(system_->ends, 0);
    QVERIFY(opener_->isVisible());
    click("Label5");
    QCOMPARE(system_->urls.size(), std::size_t(2));

    // Command2 has no handling at all.
    w("Command2")->setFocus();
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    QCOMPARE(system_->urls.size(), std::size_t(2));
    QCOMPARE(system_->ends, 0);
    QCOMPARE(game_->shows, 0);
    QVERIFY(system_->messages.empty());

    // No browser: one line says so and gives the address; the launcher goes on.
    system_->noBrowser = true;
    click("Label5");
    QCOMPARE(system_->messages.size(), std::size_t(1));
    const std::string& m = system_->messages[0];
    // The message must be a single line with the address at its very end.
    QVERIFY2(m.find('\n') == std::string::npos && m.ends_with(PELK_HOMEPAGE), m.c_str());
    QVERIFY(opener_->isVisible());
    QCOMPARE(system_->ends, 0);
  }

  void asTheGameViewSeesIt() {
    w<QLineEdit>("Text1")->setText(QStringLiteral("한 0.5"));
    // The three bytes are the UTF-8 form of 한 (U+D55C): the game view receives UTF-8 whatever the
    // locale.
    QCOMPARE(opener_->Text1(), std::string("\xED\x95\x9C 0.5"));
    QCOMPARE(opener_->Text2(), std::string("1"));
    QCOMPARE(opener_->decimalPoint(), std::string("."));
    // The launcher is already built, so decimalPoint() has to consult the default locale at each
    // call.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(opener_->decimalPoint(), std::string(","));
    opener_->hide();
    // Show() is the call by which the game view brings a hidden launcher back.
    opener_->Show();
    QVERIFY(opener_->isVisible());
  }
};

QTEST_MAIN(OpenerTest)
#include "opener_test.moc"
