// The launcher on a system with a Korean font and on one without (the test runs twice, its
// fonts chosen by FONTCONFIG_FILE; PELK_KOREAN_FONT=0 says this run has none): exactly when its
// Korean letters would show as empty boxes, one line on stderr says which packages to install.
#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include "headless/headless.h"
#include "launcher/opener.h"
#include "stderr_capture.h"

class FontsTest : public QObject {
  Q_OBJECT

 private slots:
  void warnsOnlyWithoutKoreanFont() {
    const bool korean = qgetenv("PELK_KOREAN_FONT") != "0";
    // The fixture is what it says: a Korean letter has a glyph in some font, or in none.
    QCOMPARE(QFontMetrics(QFont(QStringLiteral("DejaVu Sans"))).inFontUcs4(U'게'), korean);

    pelk::HeadlessSystem system;
    pelk::setSystem(&system);
    pelk::testing::StderrCapture err;
    {
      pelk::Opener first;
      pelk::Opener second;  // a second launcher of the same process says nothing more
    }
    QList<QByteArray> ours;
    for (const QByteArray& line : err.text().split('\n')) {
      if (line.startsWith("pelk: ")) ours.append(line);
    }
    pelk::setSystem(nullptr);
    if (korean) {
      QCOMPARE(ours, QList<QByteArray>());
    } else {
      QCOMPARE(ours.size(), 1);
      QVERIFY2(ours[0].contains("Korean") && ours[0].contains("empty boxes") &&
                   ours[0].contains("install fonts-nanum"),
               ours[0].constData());
    }
  }
};

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
