// How far a caption's font is narrowed: the search gives what trying every stretch from 100
// down gives, for widths that scale with the stretch as fonts do, in steps, or not at all.
#include "launcher/textfit.h"

#include <QTest>
#include <cmath>
#include <functional>

namespace {

// What the launcher did before the search: 100, 99, 98, ... until the text fits, 75 at most.
int tryEveryStretch(int width, const std::function<int(int)>& advance) {
  int s = 100;
  while (s > 75 && advance(s) > width) --s;
  return s;
}

}  // namespace

class TextFitTest : public QObject {
  Q_OBJECT

 private slots:
  void sameAsTryingEveryStretch_data() {
    QTest::addColumn<int>("widest");  // the text's width at 100
    QTest::addColumn<int>("shape");
    // 0: rounded to whole pixels, as a font's glyph advances; 1: a sum of glyphs each rounded
    // on its own; 2: in steps of 5 stretches; 3: the same width at every stretch.
    for (int widest : {0, 1, 7, 45, 248, 1000}) {
      for (int shape = 0; shape < 4; ++shape) {
        QTest::addRow("%d px, shape %d", widest, shape) << widest << shape;
      }
    }
  }
  void sameAsTryingEveryStretch() {
    QFETCH(int, widest);
    QFETCH(int, shape);
    const std::function<int(int)> advance = [&](int s) {
      switch (shape) {
        case 0:
          return static_cast<int>(std::lround(widest * s / 100.0));
        case 1:
          return 7 * static_cast<int>(std::lround(widest / 7.0 * s / 100.0)) + widest % 7;
        case 2:
          return static_cast<int>(std::lround(widest * (s - s % 5) / 100.0));
        default:
          return widest;
      }
    };
    for (int width = -2; width <= widest + 2; ++width) {
      int calls = 0;
      const int got = pelk::fittingStretch(width, [&](int s) {
        ++calls;
        return advance(s);
      });
      QCOMPARE(got, tryEveryStretch(width, advance));
      // Where the width scales with the stretch and a stretch is worth a pixel or more, a few
      // measurements settle it.
      if (shape == 0 && widest >= 100) {
        QVERIFY2(calls <= 4, qPrintable(QString("%1 at %2 px").arg(calls).arg(width)));
      }
    }
  }
};

QTEST_APPLESS_MAIN(TextFitTest)
#include "textfit_test.moc"
