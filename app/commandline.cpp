#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

#ifndef PELK_VERSION
#error "PELK_VERSION must be defined by the build"
#endif

namespace pelk {

namespace {

// What --help prints after the options, around systemHelp().
constexpr char kHelpStart[] =
    "\n"
    "Without options, pelk opens its launcher; every game ends back at a new launcher.\n";
constexpr char kHelpEnd[] =
    "A recording is written when its game ends; the new copy of the program that the end\n"
    "starts records nothing. A recording holds at most 24 hours of a game (5184000 passes):\n"
    "a longer game is recorded up to there, and a longer recording is refused. A file whose\n"
    "name begins with '-' is named after \"--\": pelk --record -- -game.rec.\n"
    "\n"
    "Exit status:\n"
    "  0  the program was ended from the launcher or the game, or after --help or --version\n"
    "  1  no display could be opened, or the connection to it was lost\n"
    "  2  the command line was not understood, or a recording could not be read or written\n";

// The command line read from `arguments`, and the recording's name as the parser found it.
struct Parsed {
  CommandLine line;
  QString file;
};

Parsed refusal(QString why) {
  if (why.endsWith(QLatin1Char('.'))) why.chop(1);
  return {{CommandLine::Action::Refuse,
           QStringLiteral("pelk: %1; pelk --help lists the options\n").arg(why),
           {}},
          {}};
}

// The option of `known` that has the name (without its dashes); nullptr where none has.
const QCommandLineOption* optionNamed(const QList<QCommandLineOption>& known, const QString& name) {
  for (const QCommandLineOption& o : known) {
    if (o.names().contains(name)) return &o;
  }
  return nullptr;
}

// The first argument as typed that names an option the parser does not know (Qt's own message
// gives the names without their dashes, and one letter at a time).
QString firstUnknown(const QStringList& arguments, const QList<QCommandLineOption>& known) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--")) break;
    if (!a.startsWith(QLatin1Char('-')) || a.size() == 1) continue;
    if (a.startsWith(QLatin1String("--"))) {
      if (optionNamed(known, a.mid(2).section('=', 0, 0)) == nullptr) return a;
      continue;
    }
    // After one dash, each letter is a short option of its own ("-hv"): "-record" is not
    // --record but six letters, and unknown as a whole.
    for (qsizetype c = 1; c < a.size(); ++c) {
      if (optionNamed(known, a.mid(c, 1)) == nullptr) return a;
    }
  }
  return {};
}

// The arguments with every file given after its option checked: a file option (one of `known`
// that takes a value, typed as "--NAME") takes the next argument as its file unless that is an
// option (starts with '-'; "-" alone is a name), which is refused rather than taken as a file's
// name. "--" before the file makes it a name whatever it is ("--record -- --play" records into
// "--play"); what follows is arguments, not options. Returns the refusal, or an empty string with
// `arguments` rewritten as the parser reads them.
QString checkFiles(QStringList& arguments, const QList<QCommandLineOption>& known) {
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--")) break;
    if (!a.startsWith(QLatin1String("--"))) continue;
    const QCommandLineOption* o = optionNamed(known, a.mid(2));
    if (o == nullptr || o->valueName().isEmpty()) continue;
    const QString next = arguments[i + 1];
    if (next == QLatin1String("--")) {
      if (i + 2 >= arguments.size()) return QStringLiteral("%1 with no file").arg(a);
      arguments[i] = a + QLatin1Char('=') + arguments[i + 2];
      arguments.removeAt(i + 2);  // the "--" stays: the rest are arguments
      break;
    }
    if (next.startsWith(QLatin1Char('-')) && next.size() > 1) {
      return QStringLiteral("%1 takes a file, not the option '%2' (a file of that name: %1 -- %2)")
          .arg(a, next);
    }
    ++i;  // the file
  }
  return {};
}

// Why a known option cannot be read, in the words of the program's other messages: a value
// given to a flag, or no value after an option that takes one. (Qt's own text for these starts
// with a capital.)
QString badValue(const QStringList& arguments, const QList<QCommandLineOption>& known,
                 const QString& qtText) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--")) break;
    if (!a.startsWith(QLatin1String("--"))) continue;
    const QString name = a.mid(2).section('=', 0, 0);
    const QCommandLineOption* o = optionNamed(known, name);
    if (o == nullptr) continue;
    const bool takesValue = !o->valueName().isEmpty();
    if (!takesValue && a.contains(QLatin1Char('='))) {
      return QStringLiteral("unexpected value after '--%1'").arg(name);
    }
    if (takesValue && !a.contains(QLatin1Char('=')) && i + 1 == arguments.size()) {
      return QStringLiteral("missing value after '--%1'").arg(name);
    }
  }
  QString text = qtText;
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

Parsed parse(const QStringList& arguments) {
  if (arguments.isEmpty()) return {};  // started with no name at all: nothing to read
  // A new option is one more QCommandLineOption here, and one more field of CommandLine.
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A push-up contest against the clock: press Right, then Left."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and end."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and end."));
  const QCommandLineOption record(
      QStringLiteral("record"),
      QStringLiteral("Play as usual and record the game into <file> when it ends."),
      QStringLiteral("file"));
  const QCommandLineOption play(
      QStringLiteral("play"),
      QStringLiteral("Show the game recorded in <file>, at 60 passes a second (Escape stops it)."),
      QStringLiteral("file"));
  const QCommandLineOption timedemo(
      QStringLiteral("timedemo"),
      QStringLiteral("Play the game recorded in <file> as fast as it can be shown, then print "
                     "the passes per second and the time per pass spent composing and "
                     "presenting."),
      QStringLiteral("file"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(record);
  parser.addOption(play);
  parser.addOption(timedemo);

  const QList<QCommandLineOption> known{help, version, record, play, timedemo};
  QStringList checked = arguments;
  if (const QString why = checkFiles(checked, known); !why.isEmpty()) return refusal(why);
  if (!parser.parse(checked)) {
    const QString unknown = firstUnknown(checked, known);
    return refusal(parser.unknownOptionNames().isEmpty() || unknown.isEmpty()
                       ? badValue(checked, known, parser.errorText())
                       : QStringLiteral("unknown option '%1'").arg(unknown));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return refusal(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
  }
  if (parser.isSet(help)) {
    // The usage line names the program as it is typed, whatever path started it.
    QString text = parser.helpText();
    text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: pelk [options]"));
    return {
        {CommandLine::Action::ShowHelp,
         text + QLatin1String(kHelpStart) + QLatin1String(systemHelp()) + QLatin1String(kHelpEnd),
         {}},
        {}};
  }
  if (parser.isSet(version)) {
    return {{CommandLine::Action::ShowVersion, QStringLiteral("pelk " PELK_VERSION "\n"), {}}, {}};
  }
  // One recording at most: recorded, played or timed.
  const struct {
    const QCommandLineOption& option;
    CommandLine::Action action;
  } withFiles[] = {{record, CommandLine::Action::Record},
                   {play, CommandLine::Action::PlayRecording},
                   {timedemo, CommandLine::Action::Timedemo}};
  Parsed chosen;
  for (const auto& w : withFiles) {
    const QStringList files = parser.values(w.option);
    if (files.isEmpty()) continue;
    const QString name = QStringLiteral("--") + w.option.names().constFirst();
    if (chosen.line.action != CommandLine::Action::Play || files.size() > 1) {
      return refusal(QStringLiteral("--record, --play and --timedemo take one file, once"));
    }
    if (files.constFirst().isEmpty()) {
      return refusal(QStringLiteral("%1 with no file").arg(name));
    }
    chosen = {{w.action, {}, {}}, files.constFirst()};
  }
  return chosen;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  // Read twice: as text, for what is shown, and as Latin-1, one character a byte, for the
  // recording's name, which may not be text at all (a Latin-1 name on a UTF-8 system). The
  // options are ASCII, so both readings find the same options and values.
  QStringList text;
  QStringList bytes;
  for (const std::string& a : arguments) {
    const auto size = static_cast<qsizetype>(a.size());
    text.append(QString::fromLocal8Bit(a.data(), size));
    bytes.append(QString::fromLatin1(a.data(), size));
  }
  CommandLine line = parse(text).line;
  if (!line.text.isEmpty() || line.action == CommandLine::Action::Play) return line;
  line.file = parse(bytes).file.toLatin1().toStdString();
  return line;
}

int exitStatus(CommandLine::Action action) {
  return action == CommandLine::Action::Refuse ? 2 : 0;
}

int answer(const CommandLine& command) {
  std::FILE* out = command.action == CommandLine::Action::Refuse ? stderr : stdout;
  std::fputs(command.text.toLocal8Bit().constData(), out);
  std::fflush(out);
  return exitStatus(command.action);
}

std::vector<std::string> argumentList(int argc, char** argv) {
  return {argv, argv + argc};
}

}  // namespace pelk
