/*
 * Tests the Chinese script converter and the phrase-override loader through Qt Test's data-driven
 * slots: each *_data slot fills a table of rows, and Qt Test passes them one at a time to the slot
 * of the same name, which fetches the columns and compares. The anonymous-namespace helpers give
 * two routes into conversion. convertLines opens a ScriptConverter for a target and runs a whole
 * list through it with options, while convert calls the single-line functions. Several tests hold
 * the two routes against each other to show that batching, threads, time tags and overrides give
 * what line-by-line conversion gives. Override files are either written to temporary directories
 * and loaded, or parsed straight from bytes, and they reach conversion only through
 * ConversionOptions.
 */
#include "script/ScriptConversion.h"

#include "script/PhraseOverrides.h"

#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using tunovo::ChineseScript;

// Registers ChineseScript with Qt's meta-type system so QTest::addColumn<ChineseScript> and QFETCH
// can store and read it in data rows.
Q_DECLARE_METATYPE(ChineseScript)

namespace {

// Opens a converter for the target and converts the whole list in one call; lines is taken by
// value so it can be moved into the converter. If opening fails, qFatal ends the whole test run,
// not just the current row.
QStringList convertLines(QStringList lines, ChineseScript target,
                         const tunovo::ConversionOptions &options = {})
{
    const auto converter = tunovo::ScriptConverter::open(target);
    if (!converter.ok())
        qFatal("%s", qPrintable(converter.error().reason));
    return converter->convertLines(std::move(lines), options);
}

// Converts a single line with ToSimplified or ToTraditional; any target other than Simplified goes
// to ToTraditional. Tests use this as the reference that convertLines must match.
QString convert(const QString &line, ChineseScript target)
{
    return target == ChineseScript::Simplified ? ToSimplified(line) : ToTraditional(line);
}

} // namespace

// Qt Test runs each private slot as a test, feeding every slot named foo the rows that foo_data
// adds.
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
    void loadsPhraseOverrides_data();
    void loadsPhraseOverrides();
    void refusesAnOversizedPhraseList();
    void reportsMissingOverridesFile();
    void overridesWin_data();
    void overridesWin();
    void convertsTimedLinesAsUntimed_data();
    void convertsTimedLinesAsUntimed();
    void findsKana_data();
    void findsKana();
    void leavesKanaLinesWhenAsked();
};

// Columns are the input line, the target script and the exact expected output. The Traditional
// rows check that a shared simplified character follows its phrase, e.g. 发 becomes 髮 in 头发 but 發
// in 发展.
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
    // 𠀀 lies outside the Basic Multilingual Plane, so in a QString it is a surrogate pair of two
    // QChars; it must pass unchanged while the characters after it are still converted.
    QTest::newRow("beyond 16 bits") << u("𠀀汉字") << traditional << u("𠀀漢字");
    QTest::newRow("empty to traditional") << QString() << traditional << QString();
    // OpenCC stops at a zero character; what follows it must not be lost.
    QTest::newRow("zero inside") << u("a") + QChar(0) + u("b") << traditional
                                 << u("a") + QChar(0) + u("b");
    // Both words around the zero must still be converted, not merely kept.
    QTest::newRow("zero between words")
        << u("头发") + QChar(0) + u("后来") << traditional << u("頭髮") + QChar(0) + u("後來");
    // A line that starts with U+FEFF keeps it: it is text here, the file's mark is long gone.
    QTest::newRow("U+FEFF at the start")
        << QChar(0xFEFF) + u("头发") << traditional << QChar(0xFEFF) + u("頭髮");
    QTest::newRow("zero at both ends")
        << QChar(0) + u("发展") + QChar(0) << traditional << QChar(0) + u("發展") + QChar(0);

    // Where OpenCC's longest match takes the wrong word, Tunovo's phrases step in.
    QTest::newRow("大只有") << u("从小到大只有妈妈") << traditional << u("從小到大只有媽媽");
    // Expected equals input here: 只 must not become 隻 after 是.
    QTest::newRow("是只能") << u("是不是只能") << traditional << u("是不是只能");
    QTest::newRow("国历史") << u("三国历史") << traditional << u("三國歷史");
    QTest::newRow("上复古") << u("换上复古") << traditional << u("換上復古");
    QTest::newRow("千万里") << u("隔江千万里") << traditional << u("隔江千萬里");
    QTest::newRow("好几只") << u("好几只狗") << traditional << u("好幾隻狗");
    QTest::newRow("有面包") << u("有面包") << traditional << u("有麵包");
    QTest::newRow("和面孔") << u("肤色和面孔") << traditional << u("膚色和面孔");
    QTest::newRow("发如雪") << u("你发如雪") << traditional << u("你髮如雪");
    QTest::newRow("这周, week") << u("这周复习") << traditional << u("這週複習");
    QTest::newRow("这周围 stays") << u("这周围") << traditional << u("這周圍");
    QTest::newRow("noodles") << u("牛肉面 细面") << traditional << u("牛肉麵 細麵");
    QTest::newRow("小面积 stays face") << u("重庆小面积") << traditional << u("重慶小面積");
    // Only part of the word changes: 干 stays while 扰 becomes 擾.
    QTest::newRow("干扰") << u("去干扰") << traditional << u("去干擾");
    // A form kept past the Taiwan step, which would otherwise turn 喫 into 吃.
    QTest::newRow("喫茶") << u("纯吃茶") << traditional << u("純喫茶");
    // The same simplified character takes two forms by word: 鏟 in 铲刀, 剷 in 铲除.
    QTest::newRow("铲 character") << u("铲刀 铲除") << traditional << u("鏟刀 剷除");

    // Rules by collocation class, where the form depends on a neighbour outside the word.
    QTest::newRow("冲 of brewing") << u("冲一杯咖啡") << traditional << u("沖一杯咖啡");
    QTest::newRow("冲 of rushing stays") << u("冲向人海") << traditional << u("衝向人海");
    QTest::newRow("系 of tying after 我") << u("我系上鞋带") << traditional << u("我繫上鞋帶");
    QTest::newRow("出 of a play") << u("这出悲剧") << traditional << u("這齣悲劇");
    QTest::newRow("出 of going out stays") << u("这出门") << traditional << u("這出門");
    QTest::newRow("困 of sleep") << u("我困了") << traditional << u("我睏了");
    QTest::newRow("困 of a trap stays") << u("被困了") << traditional << u("被困了");
    QTest::newRow("别着急") << u("别着急") << traditional << u("別著急");
    QTest::newRow("冲冲 of a mood") << u("怒气冲冲") << traditional << u("怒氣沖沖");
    QTest::newRow("游荡 after 上") << u("街上游荡") << traditional << u("街上遊蕩");
    // 郁郁 and 郁郁葱葱 take 鬱, but 郁郁乎 keeps 郁, so a longer key must win over the shorter key it begins
    // with.
    QTest::newRow("郁郁, and its longer words")
        << u("郁郁 郁郁葱葱 郁郁乎") << traditional << u("鬱鬱 鬱鬱蔥蔥 郁郁乎");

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
    // 老么 becomes 老幺 while 什么 keeps 么, so the change is bound to the word.
    QTest::newRow("么 stays") << u("什么 老么") << simplified << u("什么 老幺");
    QTest::newRow("抬 and 擡") << u("抬頭 擡頭") << simplified << u("抬头 抬头");
    QTest::newRow("乾 in a place name") << u("乾安縣") << simplified << u("乾安县");
    QTest::newRow("慰藉") << u("慰藉著") << simplified << u("慰藉着");
    // Taiwan's own characters that mainland text writes otherwise.
    QTest::newRow("妳 and 牠") << u("妳和牠") << simplified << u("你和它");
    QTest::newRow("著 of writing") << u("功勞卓著的原著") << simplified << u("功劳卓著的原著");
    QTest::newRow("甚麼, 甚至 stays") << u("甚麼 甚至") << simplified << u("什么 甚至");
}

// Goes through convert, not convertLines, so these rows test the single-line route only.
void TestScript::convertsWords()
{
    QFETCH(QString, line);
    QFETCH(ChineseScript, target);
    QFETCH(QString, expected);
    QCOMPARE(convert(line, target), expected);
}

// Neighbouring lines 头 and 发 would make 頭髮 if they were joined. The expected list keeps 發 alone,
// so a join shows up as a changed character. The empty line must stay in its place.
void TestScript::convertsLinesAlone()
{
    // Lines go through OpenCC as one text; that must neither join nor shift them.
    const QStringList lines { u("头"), u("发"), QString(), u("头发"), u("里"), u("面") };
    const QStringList expected { u("頭"), u("發"), QString(), u("頭髮"), u("裡"), u("面") };
    QCOMPARE(convertLines(lines, ChineseScript::Traditional), expected);
    // An empty list must give an empty list, not one empty line.
    QCOMPARE(convertLines({}, ChineseScript::Traditional), QStringList());

    // A long text goes through in several pieces; no line may be lost, joined or moved at their
    // edges.
    QStringList many;
    QStringList manyExpected;
    // 20000 copies of the six-line case make 120000 lines, with the expected list built in step.
    for (int repeat = 0; repeat < 20000; ++repeat) {
        many += lines;
        manyExpected += expected;
    }
    QCOMPARE(convertLines(many, ChineseScript::Traditional), manyExpected);
}

void TestScript::convertsPiecesInParallelAsLineByLine()
{
    // A text of many pieces, which go through on several threads: lines of every length (one
    // longer than a piece), empty lines, a zero character, a surrogate pair and one without its
    // pair, words whose Traditional form depends on the phrase, and lines that end mid-phrase.
    const QStringList words { u("头发"), u("发展"), u("里面"),  u("干燥"), u("面条"), u("后来"),
                              u("皇后"), u("台风"), u("love "), u("，"),   u("头"),   u("发") };
    QStringList lines;
    // A linear congruential generator with a fixed seed gives the same lines on every run, so a
    // failure can be reproduced. next keeps bits 16 and up of the state, modulo limit; next(9),
    // for example, lies in 0..8.
    quint32 state = 12345;
    const auto next = [&state](quint32 limit) {
        // Unsigned arithmetic wraps modulo 2^32, so the state never overflows into undefined
        // behaviour.
        state = state * 1103515245u + 12345u;
        return (state >> 16) % limit;
    };
    for (int i = 0; i < 9000; ++i) {
        QString line;
        // When next(9) is 0, about one time in nine, the line is empty; otherwise it holds 0 to 39
        // words drawn from the list.
        const quint32 count = next(9) == 0 ? 0 : next(40);
        for (quint32 word = 0; word < count; ++word)
            line += words.at(qsizetype(next(quint32(words.size()))));
        lines.append(line);
    }
    lines[100] += QChar(0) + u("干燥");
    lines[2000] += u("😀头发") + QChar(0xD83D);
    // Cycles through words by the current length modulo the list size until the line holds at
    // least 40 * 1024 QChars. Inserting it at 5000 shifts every later line by one.
    QString longLine;
    while (longLine.size() < 40 * 1024)
        longLine += words.at(longLine.size() % words.size());
    lines.insert(5000, longLine);

    // The reference is built one line at a time with ToTraditional, so any difference comes from
    // how convertLines batches the lines or runs them on threads.
    QStringList expected;
    for (const QString &line : std::as_const(lines))
        expected.append(ToTraditional(line));
    const QStringList converted = convertLines(lines, ChineseScript::Traditional);
    // The sizes are checked first so the index loop never reads past the end of either list.
    QCOMPARE(converted.size(), lines.size());
    // Comparing one line at a time makes a failure report the first line that differs.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(converted.at(i), expected.at(i));
    // If neither route changed anything, the loop would still pass; this requires that some line
    // was really converted.
    QVERIFY(converted != lines);
}

// Each row pairs an OpenCC configuration file name with the matching target script.
void TestScript::matchesOpenCCsOwnTool_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<ChineseScript>("target");
    QTest::newRow("s2tw") << u("s2tw.json") << ChineseScript::Traditional;
    QTest::newRow("tw2s") << u("tw2s.json") << ChineseScript::Simplified;
}

// Runs OpenCC's command-line tool with that configuration over the same lines and requires
// convertLines to give the same output for every line.
void TestScript::matchesOpenCCsOwnTool()
{
    QFETCH(QString, config);
    QFETCH(ChineseScript, target);

    // If the tool is not on PATH, the test fails instead of being skipped.
    const QString tool = QStandardPaths::findExecutable(u("opencc"));
    QVERIFY2(!tool.isEmpty(), "OpenCC's command-line tool (Debian package opencc) is needed");

    // Every example file's lines, both scripts mixed, plus phrases that need context: overlapping
    // keys of both layers, keys cut short at the end of a line, characters the chain's second
    // step changes, and characters outside the BMP.
    QStringList lines { u("头发和面条都在里面"),
                        u("我看着他理发"),
                        u("乾燥的後來，著名的皇后"),
                        u("从小到大只有是只能三国历史换上复古千万里好几只有面包和面孔"),
                        u("重庆小面积重庆小面重庆小"),
                        u("干我啥事干我什么事干"),
                        u("纯吃茶喫茶吃茶 擡头抬头 牛骥同皂 牛骥同一皁"),
                        u("這周复习那几周茶几周围多少周边"),
                        u("𠀀头发𠀀 a\tb 1.5"),
                        u("什麼 老么 抬頭擡頭 乾安縣乾隆 慰藉著 裡面為了") };
    // TUNOVO_EXAMPLES is a path fixed at build time. Without the Subdirectories flag, only .lrc
    // files directly in that directory are listed.
    QDirIterator examples(QStringLiteral(TUNOVO_EXAMPLES), { u("*.lrc") });
    while (examples.hasNext()) {
        QFile file(examples.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Decoding as UTF-8 puts U+FFFD where the bytes are invalid, so any file holding that
        // character is left out.
        const QString text = QString::fromUtf8(file.readAll());
        // Only the UTF-8 examples are of use here; the others are checked through the loader.
        if (!text.contains(QChar::ReplacementCharacter))
            lines += text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Ten lines are written above, so more than ten means at least one example line was found.
    QVERIFY(lines.size() > 10);

    // The configuration the converter's tables were made from: Tunovo's phrases layered before
    // OpenCC's.
    QProcess process;
    process.start(tool, { u("-c"), QStringLiteral(TUNOVO_CONVERSION_DATA_DIR "/") + config });
    QVERIFY(process.waitForStarted());
    // The lines are joined with newlines and the input ends in one, so the tool sees each line on
    // its own. Its output's last newline leaves an empty last part after split.
    process.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    // A non-zero exit code fails the row before any output is compared.
    QCOMPARE(process.exitCode(), 0);
    QStringList expected =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Drops that empty last part so both lists have the same length.
    if (expected.constLast().isEmpty())
        expected.removeLast();

    QCOMPARE(convertLines(lines, target), expected);
}

// Columns are the raw file bytes, the number of phrases expected, and the expected error text. An
// empty error means the load must succeed.
void TestScript::loadsPhraseOverrides_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");

    QTest::newRow("two phrases") << QByteArray("头发\t頭髮\n干我\t干我\n") << 2 << QString();
    QTest::newRow("comments, blank lines, CR LF, no last break")
        << QByteArray("# mine\r\n\r\n  \n头发\t頭髮\r\n干我\t干我") << 2 << QString();
    // EF BB BF is the UTF-8 byte-order mark; it must be skipped so the first phrase still counts.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF头发\t頭髮\n") << 1 << QString();
    QTest::newRow("empty file") << QByteArray() << 0 << QString();
    QTest::newRow("no tab") << QByteArray("头发\t頭髮\n头发 頭髮\n") << 0
                            << u("Line 2: no tab between the phrase and what it becomes");
    QTest::newRow("empty phrase") << QByteArray("\t頭髮\n") << 0
                                  << u("Line 1: the phrase before the tab is empty");
    QTest::newRow("empty value") << QByteArray("# x\n头发\t\n") << 0
                                 << u("Line 2: nothing after the tab");
    // The limit is 64 characters, not bytes: 64 Chinese characters take 192 UTF-8 bytes and pass,
    // while 65 ASCII letters fail.
    QTest::newRow("phrase of 64 characters") << QByteArray(64, 'a') + "\tb\n" << 1 << QString();
    QTest::newRow("phrase of 64 Chinese characters") << u("头").repeated(64).toUtf8() + "\tb\n"
                                                     << 1 << QString();
    QTest::newRow("phrase too long") << QByteArray("a\tb\n") + QByteArray(65, 'a') + "\tb\n"
                                     << 0 << u("Line 2: the phrase is longer than 64 characters");
    // A <mm:ss.xx> tag in a phrase is refused, but brackets such as [ti:歌] that do not match the
    // time pattern are kept as text.
    QTest::newRow("a time tag in the phrase")
        << QByteArray("头发\t頭髮\n头<00:01.60>发\t頭髮\n") << 0
        << u("Line 2: a time tag in the phrase, which conversion never sees");
    QTest::newRow("brackets that are no time tag")
        << QByteArray("[ti:歌]\t[ti:歌]\n") << 1 << QString();
    QTest::newRow("two tabs") << QByteArray("头发\t頭\t髮\n") << 0
                              << u("Line 1: more than one tab");
    QTest::newRow("twice the same phrase") << QByteArray("头发\t頭髮\n\n头发\t头发\n") << 0
                                           << u("Line 3: \"头发\" is already given on line 1");
    QTest::newRow("not UTF-8") << QByteArray("头发\t頭髮\n\xCD\xB7\t\xB7\xA2\n") << 0
                               << u("Line 2: not valid UTF-8");
    // The length 6 is given explicitly so the zero byte after b is kept; built from the C string
    // alone, the array would end at that byte.
    QTest::newRow("zero byte") << QByteArray("a\tb\0c\n", 6) << 0
                               << u("Line 1: a control character inside the line");
}

// Writes the bytes to a file with a Chinese name in a temporary directory and passes the path
// through QFile::encodeName. On failure, the whole message must be the file prefix followed by the
// row's error.
void TestScript::loadsPhraseOverrides()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("我的词.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave the loader reading a truncated file, so the byte count is checked.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    const auto loaded = tunovo::loadPhraseOverrides(QFile::encodeName(path));
    if (error.isEmpty()) {
        QVERIFY2(loaded.ok(), qPrintable(loaded.error().message()));
        QCOMPARE(loaded.value()->count(), count);
    } else {
        // Every content error in the rows above shares the InvalidPhrases kind; the text alone
        // tells them apart.
        QCOMPARE(loaded.error().kind, tunovo::ErrorKind::InvalidPhrases);
        QCOMPARE(loaded.error().message(), u("Cannot open file \"%1\". %2").arg(path, error));
    }
}

// The list's size bounds the memory its trie takes; the message names what the file is for.
void TestScript::refusesAnOversizedPhraseList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("big.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each line is 63 bytes (60 letters, a tab, b and a newline), well under the phrase limit, so
    // only the total size can be refused.
    const QByteArray line = QByteArray(60, 'a') + "\tb\n";
    // The loop runs while written <= 2097152, so it writes 33289 lines, or 2097207 bytes, 55 bytes
    // over 2 MiB.
    for (qint64 written = 0; written <= 2 * 1024 * 1024; written += line.size())
        QCOMPARE(file.write(line), line.size());
    file.close();
    const auto loaded = tunovo::loadPhraseOverrides(QFile::encodeName(path));
    QCOMPARE(loaded.error().kind, tunovo::ErrorKind::TooLarge);
    QCOMPARE(loaded.error().message(),
             u("Cannot open file \"%1\". The file is too large for a phrase list (the limit is "
               "2 MiB)")
                 .arg(path));
}

// A missing file gives the Unreadable kind; after the same prefix, the message carries the
// system's reason.
void TestScript::reportsMissingOverridesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto loaded = tunovo::loadPhraseOverrides(QFile::encodeName(dir.filePath(u("none.txt"))));
    QCOMPARE(loaded.error().kind, tunovo::ErrorKind::Unreadable);
    QCOMPARE(
        loaded.error().message(),
        u("Cannot open file \"%1\". No such file or directory").arg(dir.filePath(u("none.txt"))));
}

// Columns are the override file bytes, the input line, the target and the expected output.
void TestScript::overridesWin_data()
{
    QTest::addColumn<QByteArray>("phrases");
    QTest::addColumn<QString>("line");
    QTest::addColumn<ChineseScript>("target");
    QTest::addColumn<QString>("expected");

    const auto traditional = ChineseScript::Traditional;
    const auto simplified = ChineseScript::Simplified;
    // 头发 alone would be 頭髮; 发 alone 發.
    QTest::newRow("a phrase the dictionaries have")
        << QByteArray("头发\t头髮\n") << u("我的头发") << traditional << u("我的头髮");
    QTest::newRow("value as written, no Taiwan step")
        << QByteArray("吃茶\t喫茶\n") << u("吃茶") << traditional << u("喫茶");
    // Both 周杰 and 周杰伦 are given: the longer one wins where it matches, and the shorter one where
    // only it fits.
    QTest::newRow("longest of the user's phrases")
        << QByteArray("周杰\t周杰\n周杰伦\t周杰倫\n") << u("周杰伦周杰") << traditional
        << u("周杰倫周杰");
    // The user's one-character 头 beats the dictionary's 头发 at the same place, and 发 is then
    // converted alone to 發.
    QTest::newRow("wins over a longer dictionary phrase at the same place")
        << QByteArray("头\tX\n") << u("头发") << traditional << u("X發");
    // Where a dictionary phrase has been taken, the scan goes on after it, as in OpenCC.
    QTest::newRow("right after a dictionary phrase")
        << QByteArray("和面\t和面\n发和\t发和\n") << u("头发和面") << traditional << u("頭髮和面");
    QTest::newRow("Latin text and inert characters")
        << QByteArray("Jay\t杰伦\n") << u("I love Jay. 后来") << traditional
        << u("I love 杰伦. 後來");
    QTest::newRow("to Simplified too")
        << QByteArray("乾隆\t干隆\n") << u("乾隆後來") << simplified << u("干隆后来");
    QTest::newRow("nothing of the user's in the line")
        << QByteArray("周杰伦\t周杰倫\n") << u("头发") << traditional << u("頭髮");
}

// Converts the line twice in one call to show that the overrides apply to every line of that call,
// not only the first.
void TestScript::overridesWin()
{
    QFETCH(QByteArray, phrases);
    QFETCH(QString, line);
    QFETCH(ChineseScript, target);
    QFETCH(QString, expected);

    const auto loaded = tunovo::parsePhraseOverrides(phrases, QByteArrayLiteral("mine.txt"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error().message()));
    tunovo::ConversionOptions options;
    options.overrides = loaded.value();
    QCOMPARE(convertLines({ line, line }, target, options), QStringList({ expected, expected }));
    // The overrides belong to the call that is given them, not to the converter.
    QCOMPARE(convertLines({ line }, target), QStringList { convert(line, target) });
}

// Columns add override bytes to the usual line, target and expected; the empty none means no
// overrides are loaded.
void TestScript::convertsTimedLinesAsUntimed_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<ChineseScript>("target");
    QTest::addColumn<QByteArray>("phrases");
    QTest::addColumn<QString>("expected");

    const auto traditional = ChineseScript::Traditional;
    const auto simplified = ChineseScript::Simplified;
    const QByteArray none;
    // Converted piece by piece, each of these takes the single character's form.
    QTest::newRow("头发, a word tag before each")
        << u("<00:01.40>头<00:01.60>发") << traditional << none << u("<00:01.40>頭<00:01.60>髮");
    QTest::newRow("一只") << u("<00:01.00>一<00:01.20>只<00:01.40>猫") << traditional << none
                          << u("<00:01.00>一<00:01.20>隻<00:01.40>貓");
    QTest::newRow("干枯") << u("<00:02.00>干<00:02.30>枯") << traditional << none
                          << u("<00:02.00>乾<00:02.30>枯");
    QTest::newRow("line tag, then word tags")
        << u("[00:12.34]<00:12.34>头<00:12.80>发<00:13.10>乱了") << traditional << none
        << u("[00:12.34]<00:12.34>頭<00:12.80>髮<00:13.10>亂了");
    QTest::newRow("line tags inside the line") << u("[00:01.00]我的头[00:02.00]发") << traditional
                                               << none << u("[00:01.00]我的頭[00:02.00]髮");
    QTest::newRow("other tag forms") << u("头<00:01:50>发 干[123:01.5]枯") << traditional << none
                                     << u("頭<00:01:50>髮 乾[123:01.5]枯");
    QTest::newRow("two tags together, one at the end")
        << u("头<00:01.00><00:01.10>发<00:03.00>") << traditional << none
        << u("頭<00:01.00><00:01.10>髮<00:03.00>");
    QTest::newRow("beyond 16 bits") << u("<00:01>𠀀<00:02>头<00:03>发") << traditional << none
                                    << u("<00:01>𠀀<00:02>頭<00:03>髮");
    QTest::newRow("著名 to Simplified")
        << u("<00:01>著<00:02>名") << simplified << none << u("<00:01>著<00:02>名");
    // A phrase of another length: the tags are spread over it in order, the first before it.
    QTest::newRow("longer phrase") << u("<00:01>头<00:02>发") << traditional
                                   << QByteArray("头发\t秀髮絲\n") << u("<00:01>秀<00:02>髮絲");
    // The phrase shrinks three characters to one, so all three tags end up together before 隻.
    QTest::newRow("shorter phrase") << u("<00:01>一<00:02>只<00:03>只") << traditional
                                    << QByteArray("一只只\t隻\n") << u("<00:01><00:02><00:03>隻");
}

// Checks the exact tagged result, then strips the tags from both input and expected and requires
// the untagged conversion to equal the stripped expected, so the tags never change which
// characters are chosen.
void TestScript::convertsTimedLinesAsUntimed()
{
    QFETCH(QString, line);
    QFETCH(ChineseScript, target);
    QFETCH(QByteArray, phrases);
    QFETCH(QString, expected);

    tunovo::ConversionOptions options;
    if (!phrases.isEmpty()) {
        const auto loaded = tunovo::parsePhraseOverrides(phrases, QByteArrayLiteral("mine.txt"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error().message()));
        options.overrides = loaded.value();
    }
    QCOMPARE(convertLines({ line }, target, options), QStringList { expected });
    // Without its tags, the result is the untimed line's.
    static const QRegularExpression tags(u("[\\[<]\\d+:\\d\\d(?:[.:]\\d{1,3})?[\\]>]"));
    QCOMPARE(QString(expected).remove(tags),
             convertLines({ QString(line).remove(tags) }, target, options).constFirst());
}

void TestScript::findsKana_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kana");
    QTest::newRow("hiragana") << u("君の名は") << true;
    QTest::newRow("katakana") << u("東京タワー") << true;
    QTest::newRow("half-width katakana") << u("ｱｲｼﾃﾙ") << true;
    QTest::newRow("kanji alone") << u("東京") << false;
    // The middle dot ・ and the long-sound mark ー alone do not make a line count as kana.
    QTest::newRow("Chinese with middle dot and long mark") << u("阿尔弗雷德・诺贝尔ー") << false;
    QTest::newRow("Korean") << u("사랑해") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestScript::findsKana()
{
    QFETCH(QString, line);
    QFETCH(bool, kana);
    QCOMPARE(tunovo::holdsKana(line), kana);
}

// With skipKanaLines set, a line holding kana comes back untouched, even its Chinese part, so 后来の歌
// keeps 后来; lines without kana, tagged ones included, are still converted.
void TestScript::leavesKanaLinesWhenAsked()
{
    const QStringList lines { u("[00:01]后来"), u("后来の歌"), u("東京タワー発"), u("头发") };
    tunovo::ConversionOptions options;
    options.skipKanaLines = true;
    QCOMPARE(convertLines(lines, ChineseScript::Traditional, options),
             QStringList({ u("[00:01]後來"), u("后来の歌"), u("東京タワー発"), u("頭髮") }));
    // By default every line is converted, as the window does.
    QCOMPARE(convertLines(lines, ChineseScript::Traditional).at(1), u("後來の歌"));
}

// Supplies a main that runs TestScript without a GUI application. The moc file is included because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
