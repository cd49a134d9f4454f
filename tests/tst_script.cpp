#include "script/ScriptConversion.h"

#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using tunovo::ChineseScript;

Q_DECLARE_METATYPE(ChineseScript)

namespace {

QString convert(const QString &line, ChineseScript target)
{
    return target == ChineseScript::Simplified ? ToSimplified(line) : ToTraditional(line);
}

} // namespace

class TestScript final : public QObject
{
    Q_OBJECT

private slots:
    void convertsWords_data();
    void convertsWords();
    void convertsLinesAlone();
    void convertsPiecesInParallelAsLineByLine();
    void matchesOpenCCsOwnTool_data();
    void matchesOpenCCsOwnTool();
    void reportsMissingData();
};

void TestScript::convertsWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ChineseScript>("target");
    QTest::addColumn<QString>("expected");

    const auto traditional = ChineseScript::Traditional;
    const auto simplified = ChineseScript::Simplified;
    // One simplified character stands for several traditional ones; the phrase decides.
    QTest::newRow("头发") << u("头发") << traditional << u("頭髮");
    QTest::newRow("发展") << u("发展") << traditional << u("發展");
    QTest::newRow("皇后 stays") << u("皇后") << traditional << u("皇后");
    QTest::newRow("后来") << u("后来") << traditional << u("後來");
    QTest::newRow("干燥") << u("干燥") << traditional << u("乾燥");
    QTest::newRow("干部") << u("干部") << traditional << u("幹部");
    QTest::newRow("面条") << u("面条") << traditional << u("麵條");
    QTest::newRow("里面, Taiwan form") << u("里面") << traditional << u("裡面");
    QTest::newRow("一只") << u("一只") << traditional << u("一隻");
    QTest::newRow("只有 stays") << u("只有") << traditional << u("只有");
    QTest::newRow("看着, Taiwan form") << u("看着") << traditional << u("看著");
    QTest::newRow("mixed latin") << u("Hello 世界, 头发 abc!") << traditional
                                 << u("Hello 世界, 頭髮 abc!");
    QTest::newRow("beyond 16 bits") << u("𠀀汉字") << traditional << u("𠀀漢字");
    QTest::newRow("empty to traditional") << QString() << traditional << QString();
    // OpenCC stops at a zero character; what follows it must not be lost.
    QTest::newRow("zero inside") << u("a") + QChar(0) + u("b") << traditional
                                 << u("a") + QChar(0) + u("b");
    QTest::newRow("zero between words")
        << u("头发") + QChar(0) + u("后来") << traditional << u("頭髮") + QChar(0) + u("後來");
    QTest::newRow("zero at both ends")
        << QChar(0) + u("发展") + QChar(0) << traditional << QChar(0) + u("發展") + QChar(0);

    QTest::newRow("頭髮") << u("頭髮") << simplified << u("头发");
    QTest::newRow("乾燥") << u("乾燥") << simplified << u("干燥");
    QTest::newRow("幹部") << u("幹部") << simplified << u("干部");
    QTest::newRow("麵條") << u("麵條") << simplified << u("面条");
    QTest::newRow("裡面") << u("裡面") << simplified << u("里面");
    QTest::newRow("一隻") << u("一隻") << simplified << u("一只");
    QTest::newRow("看著 from Taiwan") << u("看著") << simplified << u("看着");
    QTest::newRow("著名 stays") << u("著名") << simplified << u("著名");
    QTest::newRow("皇后 stays simplified") << u("皇后") << simplified << u("皇后");
    QTest::newRow("already simplified") << u("春眠不觉晓") << simplified << u("春眠不觉晓");
    QTest::newRow("ascii and punctuation")
        << u("[ti:x] 1.5, ok?") << simplified << u("[ti:x] 1.5, ok?");
    QTest::newRow("empty to simplified") << QString() << simplified << QString();
}

void TestScript::convertsWords()
{
    QFETCH(QString, line);
    QFETCH(ChineseScript, target);
    QFETCH(QString, expected);
    QCOMPARE(convert(line, target), expected);
}

void TestScript::convertsLinesAlone()
{
    // Lines go through OpenCC as one text; that must neither join nor shift them.
    const QStringList lines { u("头"), u("发"), QString(), u("头发"), u("里"), u("面") };
    const QStringList expected { u("頭"), u("發"), QString(), u("頭髮"), u("裡"), u("面") };
    QCOMPARE(tunovo::convertLines(lines, ChineseScript::Traditional), expected);
    QCOMPARE(tunovo::convertLines({}, ChineseScript::Traditional), QStringList());

    // A long text goes through in several pieces; no line may be lost, joined or moved at their
    // edges.
    QStringList many;
    QStringList manyExpected;
    for (int repeat = 0; repeat < 20000; ++repeat) {
        many += lines;
        manyExpected += expected;
    }
    QCOMPARE(tunovo::convertLines(many, ChineseScript::Traditional), manyExpected);
}

void TestScript::convertsPiecesInParallelAsLineByLine()
{
    // A text of many pieces, which go through on several threads: lines of every length (one
    // longer than a piece), empty lines, a zero character, a surrogate pair and one without its
    // pair, words whose Traditional form depends on the phrase, and lines that end mid-phrase.
    const QStringList words { u("头发"), u("发展"), u("里面"),  u("干燥"), u("面条"), u("后来"),
                              u("皇后"), u("台风"), u("love "), u("，"),   u("头"),   u("发") };
    QStringList lines;
    quint32 state = 12345;
    const auto next = [&state](quint32 limit) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % limit;
    };
    for (int i = 0; i < 9000; ++i) {
        QString line;
        const quint32 count = next(9) == 0 ? 0 : next(40);
        for (quint32 word = 0; word < count; ++word)
            line += words.at(qsizetype(next(quint32(words.size()))));
        lines.append(line);
    }
    lines[100] += QChar(0) + u("干燥");
    lines[2000] += u("😀头发") + QChar(0xD83D);
    QString longLine;
    while (longLine.size() < 40 * 1024)
        longLine += words.at(longLine.size() % words.size());
    lines.insert(5000, longLine);

    QStringList expected;
    for (const QString &line : std::as_const(lines))
        expected.append(ToTraditional(line));
    const QStringList converted = tunovo::convertLines(lines, ChineseScript::Traditional);
    QCOMPARE(converted.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(converted.at(i), expected.at(i));
    QVERIFY(converted != lines);
}

void TestScript::matchesOpenCCsOwnTool_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<ChineseScript>("target");
    QTest::newRow("s2tw") << u("s2tw.json") << ChineseScript::Traditional;
    QTest::newRow("tw2s") << u("tw2s.json") << ChineseScript::Simplified;
}

void TestScript::matchesOpenCCsOwnTool()
{
    QFETCH(QString, config);
    QFETCH(ChineseScript, target);

    const QString tool = QStandardPaths::findExecutable(u("opencc"));
    QVERIFY2(!tool.isEmpty(), "OpenCC's command-line tool (Debian package opencc) is needed");

    // Every example file's lines, both scripts mixed, plus the phrases that need context.
    QStringList lines { u("头发和面条都在里面"), u("我看着他理发"), u("乾燥的後來，著名的皇后") };
    QDirIterator examples(QStringLiteral(TUNOVO_EXAMPLES), { u("*.lrc") });
    while (examples.hasNext()) {
        QFile file(examples.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Only the UTF-8 examples are of use here; the others are checked through the loader.
        if (!text.contains(QChar::ReplacementCharacter))
            lines += text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QVERIFY(lines.size() > 10);

    QProcess process;
    process.start(tool, { u("-c"), config });
    QVERIFY(process.waitForStarted());
    process.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    QStringList expected =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (expected.constLast().isEmpty())
        expected.removeLast();

    QCOMPARE(tunovo::convertLines(lines, target), expected);
}

void TestScript::reportsMissingData()
{
    const DataDirectoryGuard guard;
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    tunovo::setScriptDataDirectory(empty.path());

    const tunovo::Error error = tunovo::prepareScriptConverter(ChineseScript::Simplified).error;
    QCOMPARE(error.kind, tunovo::ErrorKind::ConverterUnavailable);
    QVERIFY(error.reason.contains(u("OpenCC")));
    QVERIFY(error.reason.contains(empty.path()));
    // Lines come back untouched rather than emptied.
    QCOMPARE(tunovo::convertLines({ u("頭髮") }, ChineseScript::Simplified),
             QStringList { u("頭髮") });

    QFile broken(empty.filePath(u("s2tw.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    QVERIFY(tunovo::prepareScriptConverter(ChineseScript::Traditional)
                .error.reason.contains(u("cannot be read")));
}

QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
