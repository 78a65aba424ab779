// Freedesktop desktops: Qt hands an address to xdg-open and counts it opened once xdg-open has
// started, but xdg-open may find no browser at all and say so only by its exit status (after a
// line on stderr for every browser it looked for). Here xdg-open runs as the launcher's own
// child, its chatter discarded, and its exit status decides.
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

#include "browser.h"

namespace pelk {

namespace {

class XdgOpen : public QObject {
  Q_OBJECT

 public:
  XdgOpen(QString program, std::function<void()> failed)
      : program_(std::move(program)), failed_(std::move(failed)) {
    for (const char* scheme : kSchemes) {
      QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
  }
  ~XdgOpen() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }

  // Called by QDesktopServices::openUrl.
  Q_INVOKABLE void open(const QUrl& url) {
    auto* helper = new QProcess(this);
    helper->setProgram(program_);
    helper->setArguments({url.toString(QUrl::FullyEncoded)});
    helper->setStandardInputFile(QProcess::nullDevice());
    helper->setStandardOutputFile(QProcess::nullDevice());
    helper->setStandardErrorFile(QProcess::nullDevice());
    // xdg-open may run the browser itself and return only when it closes; a browser closed
    // normally ends it with status 0.
    connect(helper, &QProcess::finished, this, [this, helper](int code, QProcess::ExitStatus how) {
      helper->deleteLater();
      if (how != QProcess::NormalExit || code != 0) failed_();
    });
    connect(helper, &QProcess::errorOccurred, this, [this, helper](QProcess::ProcessError e) {
      if (e != QProcess::FailedToStart) return;  // the other errors end in finished()
      helper->deleteLater();
      failed_();
    });
    helper->start();
  }

 private:
  static constexpr const char* kSchemes[] = {"http", "https"};
  QString program_;
  std::function<void()> failed_;
};

}  // namespace

std::unique_ptr<QObject> watchBrowser(std::function<void()> failed) {
  // Without xdg-open, Qt looks for a browser itself and its openUrl returns false when it finds
  // none.
  QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (program.isEmpty()) return nullptr;
  return std::make_unique<XdgOpen>(std::move(program), std::move(failed));
}

}  // namespace pelk

#include "browser_xdg.moc"
