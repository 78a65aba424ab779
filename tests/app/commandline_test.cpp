// The program's command line, as players and packagers type it.
#include "app/commandline.h"

#include <QTest>
#include <string>
#include <vector>

using pelk::CommandLine;
using Action = CommandLine::Action;
using Bytes = std::vector<std::string>;

// Lets the test tables carry these two types in their columns, from addColumn to QFETCH.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(Bytes)

namespace {

// The arguments as a UTF-8 system hands them to the program.
Bytes utf8(const QStringList& arguments) {
  // The parser takes bytes, while the first table is written in QString so that its names and
  // messages can be compared as text.
  Bytes bytes;
  for (const QString& a : arguments) bytes.push_back(a.toUtf8().toStdString());
  return bytes;
}

}  // namespace

// QTest runs each private slot as a test, and calls the slot of the same name ending in _data
// first to fill its table; answers() then runs once for every row.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text");  // for help: its first line
    QTest::addColumn<QString>("file");
    const QString version = QStringLiteral("pelk " PELK_VERSION "\n");
    const QString usage = QStringLiteral("Usage: pelk [options]");
    // Builds the whole message around its reason, because answers() compares a refusal's text to
    // the last character, newline included.
    const auto refused = [](const char* why) {
      return QStringLiteral("pelk: %1; pelk --help lists the options\n").arg(why);
    };
    // The file defaults to empty, so every row that names none also checks that no file is handed
    // back, even when the arguments held one. A null QString equals an empty one, which lets {}
    // stand for no text.
    const auto row = [](const char* name, QStringList args, Action action, QString text,
                        QString file = {}) {
      // The first argument is the program's own name, which must not be taken for an option or a
      // file.
      args.prepend(QStringLiteral("/some/where/build/pelk"));
      QTest::newRow(name) << args << action << text << file;
    };
    row("nothing", {}, Action::Play, {});
    row("end of options alone", {"--"}, Action::Play, {});
    row("--help", {"--help"}, Action::ShowHelp, usage);
    row("-h", {"-h"}, Action::ShowHelp, usage);
    // Help wins over the version in either order; the -hv row checks the same for letters joined
    // behind one dash.
    row("help before version", {"--version", "--help"}, Action::ShowHelp, usage);
    row("-hv", {"-hv"}, Action::ShowHelp, usage);
    row("--version", {"--version"}, Action::ShowVersion, version);
    row("-v", {"-v"}, Action::ShowVersion, version);
    row("unknown long", {"--bogus"}, Action::Refuse, refused("unknown option '--bogus'"));
    row("unknown short", {"-x"}, Action::Refuse, refused("unknown option '-x'"));
    // One unknown option refuses the whole line, even after a valid one, and is quoted with the
    // value attached to it.
    row("unknown among known", {"-v", "--fullscreen=1"}, Action::Refuse,
        refused("unknown option '--fullscreen=1'"));
    row("unknown letter with a known one", {"-hx"}, Action::Refuse,
        refused("unknown option '-hx'"));
    // Two things are wrong here, the option and the stray "offscreen"; the option is the one
    // reported.
    row("a toolkit's option", {"-platform", "offscreen"}, Action::Refuse,
        refused("unknown option '-platform'"));
    row("unknown wins over help", {"--help", "--bogus"}, Action::Refuse,
        refused("unknown option '--bogus'"));
    row("argument", {"game.replay"}, Action::Refuse, refused("unexpected argument 'game.replay'"));
    row("option after --", {"--", "-h"}, Action::Refuse, refused("unexpected argument '-h'"));
    // A known option with a value it does not take gets a message of its own, not the one for
    // unknown options.
    row("value for a flag", {"--help=3"}, Action::Refuse,
        refused("unexpected value after '--help'"));
    row("--record", {"--record", "game.rec"}, Action::Record, {}, "game.rec");
    row("--record=", {"--record=my game.rec"}, Action::Record, {}, "my game.rec");
    // A single dash is passed on as the file's name and not refused as an option.
    row("--play", {"--play", "-"}, Action::PlayRecording, {}, "-");
    row("--timedemo", {"--timedemo", "한글.rec"}, Action::Timedemo, {}, "한글.rec");
    // Help drops the recording: the expected file is empty although --play was given one.
    row("help before a recording", {"--play", "a", "--help"}, Action::ShowHelp, usage);
    row("a recording without its file", {"--play"}, Action::Refuse,
        refused("missing value after '--play'"));
    row("a recording without its file, after another option", {"-v", "--record"}, Action::Refuse,
        refused("missing value after '--record'"));
    row("a value for a flag, among others", {"--play", "a", "--version=2"}, Action::Refuse,
        refused("unexpected value after '--version'"));
    // An empty name is told apart from a missing one, which is reported as a missing value.
    row("an empty file name", {"--record", ""}, Action::Refuse, refused("--record with no file"));
    row("two recordings", {"--record", "a", "--play", "b"}, Action::Refuse,
        refused("--record, --play and --timedemo take one file, once"));
    // Repeating the same option with the same file is refused too, not merged into one.
    row("one twice", {"--timedemo", "a", "--timedemo", "a"}, Action::Refuse,
        refused("--record, --play and --timedemo take one file, once"));
    row("a recording and an argument", {"--play", "a", "b"}, Action::Refuse,
        refused("unexpected argument 'b'"));
    // An option where a file belongs is refused, not taken as the file's name; after "--" the
    // next argument is the file's name whatever it is, and the rest are arguments.
    row("a long option spelt with one dash", {"-record", "x"}, Action::Refuse,
        refused("unknown option '-record'"));
    // The known letters h and v do not turn this into a request for help: the word is refused
    // whole, unlike -hv.
    row("one dash, known letters first", {"-hvplay"}, Action::Refuse,
        refused("unknown option '-hvplay'"));
    row("an option after --record", {"--record", "--play"}, Action::Refuse,
        refused("--record takes a file, not the option '--play' (a file of that name: --record "
                "-- --play)"));
    // The -h is a valid option, yet help does not win here, because it stands where the file
    // belongs.
    row("a short option after --play", {"--play", "-h"}, Action::Refuse,
        refused("--play takes a file, not the option '-h' (a file of that name: --play -- -h)"));
    // The missing file is reported ahead of the unknown option and of the argument left over.
    row("an unknown option after --timedemo", {"--timedemo", "--x", "a"}, Action::Refuse,
        refused("--timedemo takes a file, not the option '--x' (a file of that name: "
                "--timedemo -- --x)"));
    // The misplaced option is reported ahead of the rule that only one file option may be given.
    row("the second file option's value", {"--record", "a", "--play", "--help"}, Action::Refuse,
        refused("--play takes a file, not the option '--help' (a file of that name: --play -- "
                "--help)"));
    row("a file named as an option, after --", {"--record", "--", "--play"}, Action::Record, {},
        "--play");
    // The first word after "--" becomes the file, so -x is accepted; --help is then a plain
    // argument and shows no help.
    row("after -- and its file, arguments", {"--record", "--", "-x", "--help"}, Action::Refuse,
        refused("unexpected argument '--help'"));
    // The "--" counts as something after --play, so the message differs from that of --play
    // standing last.
    row("-- with no file after it", {"--play", "--"}, Action::Refuse,
        refused("--play with no file"));
    row("a file named -", {"--record", "-"}, Action::Record, {}, "-");
    // A value joined by an equals sign cannot be confused with the next option, so it needs no
    // "--" before it.
    row("a dash inside the value", {"--record=--play"}, Action::Record, {}, "--play");
  }

  void answers() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, text);
    QFETCH(QString, file);
    const CommandLine got = pelk::parseCommandLine(utf8(arguments));
    QCOMPARE(got.action, action);
    QCOMPARE(QString::fromStdString(got.file), file);
    if (action == Action::ShowHelp) {
      // Only the first line of the help is compared here; helpText() looks at the rest.
      QCOMPARE(got.text.section(QLatin1Char('\n'), 0, 0), text);
    } else {
      QCOMPARE(got.text, text);
    }
    // Only the three actions that end with a message have their exit status checked: 2 for a
    // refusal, 0 for help and the version.
    if (action == Action::Refuse || action == Action::ShowHelp || action == Action::ShowVersion) {
      QCOMPARE(pelk::exitStatus(got.action), action == Action::Refuse ? 2 : 0);
    }
  }

  // A recording's name is handed on byte for byte, text or not (Latin-1 and lone bytes on a
  // UTF-8 system), wherever it stands; the messages read the same arguments as text.
  void fileNamesAreBytes_data() {
    QTest::addColumn<Bytes>("arguments");
    QTest::addColumn<Action>("action");
    // The expected name is held as bytes, since a QString would replace what is not valid UTF-8
    // and hide a changed byte.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, Bytes args, Action action, const char* file,
                        QString text = {}) {
      args.insert(args.begin(), "pelk");
      QTest::newRow(name) << args << action << QByteArray(file) << text;
    };
    // A hexadecimal escape takes in every hexadecimal digit that follows, so in these literals a
    // byte must be followed by something else, such as the dot here.
    row("Latin-1 after --record", {"--record", "caf\xe9.rec"}, Action::Record, "caf\xe9.rec");
    row("Latin-1 in --play=", {"--play=/tmp/caf\xe9/a.rec"}, Action::PlayRecording,
        "/tmp/caf\xe9/a.rec");
    row("lone bytes", {"--timedemo", "\xff\xfe\x80.rec"}, Action::Timedemo, "\xff\xfe\x80.rec");
    // A valid three-byte sequence followed by a lone byte: the name must come through whole,
    // neither cut nor repaired at the point where decoding fails.
    row("UTF-8 beside Latin-1", {"--record", "\xed\x95\x9c\xe9"}, Action::Record,
        "\xed\x95\x9c\xe9");
    row("a name that looks like an option, after --", {"--record", "--", "--play\xe9"},
        Action::Record, "--play\xe9");
    // The message is text, so the byte that cannot be decoded appears in it as U+FFFD, and the
    // refusal hands back no file.
    row("refused, with no name", {"--record", "caf\xe9", "b\xe9"}, Action::Refuse, "",
        QStringLiteral("pelk: unexpected argument 'b\uFFFD'; pelk --help lists the options\n"));
  }

  void fileNamesAreBytes() {
    QFETCH(Bytes, arguments);
    QFETCH(Action, action);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    const CommandLine got = pelk::parseCommandLine(arguments);
    QCOMPARE(got.action, action);
    // Compared as bytes on both sides, without any decoding that could make two different names
    // look alike.
    QCOMPARE(QByteArray::fromStdString(got.file), file);
    QCOMPARE(got.text, text);
  }

  // Help names every option and what each exit status means; every line ends.
  void helpText() {
    const QString help = pelk::parseCommandLine(Bytes{"pelk", "--help"}).text;
    for (const char* part : {"-h, --help", "-v, --version", "--record <file>", "--play <file>",
                             "--timedemo <file>", "Exit status:", "  0  ", "  1  ",
                             "  2  the command line was not understood, or a recording could not "
                             "be read or written"}) {
      // The second argument is printed on failure, so the report names the part that is missing
      // from the help.
      QVERIFY2(help.contains(QLatin1String(part)), part);
    }
    QVERIFY(help.endsWith(QLatin1Char('\n')));
    // Three newlines in a row would be two blank lines together; a single blank line between
    // sections is allowed.
    QVERIFY(!help.contains(QLatin1String("\n\n\n")));
  }

  // A program started with no name at all (an empty argv) still opens its launcher.
  void emptyArgv() { QCOMPARE(pelk::parseCommandLine(Bytes{}).action, Action::Play); }
};

// Runs the tests without creating an application object, which parsing a list of arguments does
// not need. The .moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
