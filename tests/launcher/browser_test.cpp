// The home page's browser on a freedesktop desktop: what the player is told when xdg-open finds
// no browser, with stand-ins for xdg-open on PATH. Under Qt's offscreen platform.
#include "launcher/browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "headless/headless.h"
#include "launcher/opener.h"
#include "stderr_capture.h"

using pelk::testing::StderrCapture;

namespace {

struct GameThatRuns : pelk::GameViewHandle {
  void Show() override {
    if (during) during();
  }
  std::function<void()> during;
};

}  // namespace

class BrowserTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QByteArray path_;

  // Puts a stand-in xdg-open on PATH: a shell script with this body.
  void helper(const QByteArray& body) {
    QFile f(dir_.filePath(QStringLiteral("xdg-open")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  QString argsFile() const { return dir_.filePath(QStringLiteral("args")); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    path_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + path_);
  }
  void cleanup() {
    QFile::remove(dir_.filePath(QStringLiteral("xdg-open")));
    QFile::remove(argsFile());
  }
  void cleanupTestCase() { qputenv("PATH", path_); }

  void helperOutcome_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("failed");
    const QByteArray record =
        "for a; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n";
    // As xdg-open does on a desktop with no browser: a line for every browser it looked for,
    // then status 3.
    QTest::newRow("no browser") << record +
                                       "for b in x-www-browser firefox lynx w3m; do\n"
                                       "  echo \"xdg-open: $b: not found\" >&2\n"
                                       "done\n"
                                       "exit 3"
                                << true;
    QTest::newRow("browser shows the page") << record + "echo opened; exit 0" << false;
    QTest::newRow("browser fails") << record + "exit 4" << true;
    QTest::newRow("helper killed") << record + "kill -KILL $$" << true;
  }

  // The stand-in receives the address as its one argument; its status decides, and nothing it
  // writes reaches the player's terminal.
  void helperOutcome() {
    QFETCH(QByteArray, body);
    QFETCH(bool, failed);
    helper(body);
    int failures = 0;
    const std::unique_ptr<QObject> watch = pelk::watchBrowser([&] { ++failures; });
    QVERIFY(watch != nullptr);
    StderrCapture err;
    QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("https://pelk.example/a?b=c d"))));
    QTRY_VERIFY_WITH_TIMEOUT(watch->findChildren<QProcess*>().isEmpty(), 30000);
    QCOMPARE(failures, failed ? 1 : 0);
    QFile args(argsFile());
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArray("https://pelk.example/a?b=c%20d\n"));
    QCOMPARE(err.text(), QByteArray());
  }

  // xdg-open gone after the launcher started: the failure is still reported.
  void helperGone() {
    helper("exit 0");
    int failures = 0;
    const std::unique_ptr<QObject> watch = pelk::watchBrowser([&] { ++failures; });
    QVERIFY(watch != nullptr);
    cleanup();
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://pelk.example/")));
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 30000);
  }

  // Without xdg-open, Qt's own way reports failure at once; nothing is installed.
  void noHelper() {
    qputenv("PATH", QFile::encodeName(dir_.path()));
    QVERIFY(pelk::watchBrowser([] {}) == nullptr);
    qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + path_);
  }

  // The launcher's answer: a message box with the address while the launcher is in front; once
  // the game has started, only the line on stderr, since a box would stop the game behind the
  // full screen.
  void launcherTellsThePlayer() {
    pelk::HeadlessSystem system;
    pelk::setSystem(&system);
    {
      pelk::Opener opener;
      GameThatRuns game;
      opener.setGameView(&game);
      opener.show();
      QVERIFY(QTest::qWaitForWindowActive(&opener));
      opener.homePageNotOpened();
      QCOMPARE(system.messages.size(), std::size_t(1));
      const std::string& m = system.messages[0];
      QVERIFY2(m.find('\n') == std::string::npos && m.ends_with(": " PELK_HOMEPAGE), m.c_str());
      QVERIFY2(m.find("install") != std::string::npos, m.c_str());

      QByteArray during;
      game.during = [&] {
        StderrCapture err;
        opener.homePageNotOpened();
        during = err.text();
      };
      QTest::keyClick(opener.windowHandle(), Qt::Key_Space);  // Command1 opens the game at once
      QCOMPARE(system.messages.size(), std::size_t(1));
      QCOMPARE(during, QByteArray("pelk: " + QByteArray::fromStdString(m) + "\n"));
    }
    pelk::setSystem(nullptr);
  }
};

QTEST_MAIN(BrowserTest)
#include "browser_test.moc"
