#include "text/LineSplitter.h"
#include "text/TextDecoding.h"

#include <QStringEncoder>
#include <QTest>

using tunovo::TextEncoding;

Q_DECLARE_METATYPE(TextEncoding)

namespace {

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

QByteArray gbk(const char *utf8)
{
    return encoded("GB18030", QString::fromUtf8(utf8));
}
QByteArray big5(const char *utf8)
{
    return encoded("Big5", QString::fromUtf8(utf8));
}

QByteArray utf16le(const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const char *utf8)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar unit : QString::fromUtf8(utf8)) {
        bytes.append(char(unit.unicode() >> 8));
        bytes.append(char(unit.unicode() & 0xFF));
    }
    return bytes;
}

QByteArray utf32(const char *utf8, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\0\0\xFE\xFF", 4) : QByteArray("\xFF\xFE\0\0", 4);
    for (const char32_t codePoint : QString::fromUtf8(utf8).toUcs4()) {
        for (int byte = 0; byte < 4; ++byte) {
            const int shift = bigEndian ? 8 * (3 - byte) : 8 * byte;
            bytes.append(char((codePoint >> shift) & 0xFF));
        }
    }
    return bytes;
}

QStringList lines(std::initializer_list<const char *> utf8Lines)
{
    QStringList result;
    for (const char *line : utf8Lines)
        result.append(QString::fromUtf8(line));
    return result;
}

// A Big5 text long enough for the detector to be sure of it: real lyrics files are this long.
const char *const traditionalPoem = "[ti:登鸛雀樓]\r\n[ar:王之渙]\r\n[00:08.00]白日依山盡\r\n"
                                    "[00:12.00]黃河入海流\r\n[00:16.00]欲窮千里目\r\n"
                                    "[00:20.00]更上一層樓\r\n";

} // namespace

class TestTextDecoding final : public QObject
{
    Q_OBJECT

private slots:
    void splitsLines_data();
    void splitsLines();
    void detectsEncoding_data();
    void detectsEncoding();
    void decodesLines_data();
    void decodesLines();
    void refusesTextAfterAZero_data();
    void refusesTextAfterAZero();
    void decodesFileNames_data();
    void decodesFileNames();
};

void TestTextDecoding::splitsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << lines({ "a", "b" });
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << lines({ "a", "b" });
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << lines({ "a", "b" });
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << lines({ "a", "", "b" });
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << lines({ "a", "", "b" });
    QTest::newRow("no final end") << QByteArray("a\nb") << lines({ "a", "b" });
    QTest::newRow("empty lines kept") << QByteArray("\n\na\n\n") << lines({ "", "", "a", "" });
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("only a line end") << QByteArray("\r\n") << lines({ "" });
}

void TestTextDecoding::splitsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    QStringList fromBytes;
    tunovo::splitLines(bytes.constData(), bytes.size(), [&](qsizetype start, qsizetype length) {
        fromBytes.append(QString::fromLatin1(bytes.mid(start, length)));
    });
    QCOMPARE(fromBytes, expected);
    // The decoder splits after decoding, so the same rule must hold for UTF-16 code units.
    const tunovo::Result<tunovo::DecodedLines> decoded = tunovo::decodeLines(bytes);
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.value.lines, expected);
}

void TestTextDecoding::detectsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("expected");

    QTest::newRow("ascii") << QByteArray("[00:01.00]la la") << TextEncoding::Utf8;
    QTest::newRow("utf-8") << QByteArray("[00:01.00]床前明月光") << TextEncoding::Utf8;
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF[00:01]x") << TextEncoding::Utf8;
    QTest::newRow("utf-16le mark") << utf16le("歌") << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be mark") << utf16be("歌") << TextEncoding::Utf16BE;
    QTest::newRow("gbk") << gbk("[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n")
                         << TextEncoding::Gb18030;
    QTest::newRow("very short gbk") << gbk("你好") << TextEncoding::Gb18030;
    QTest::newRow("one gbk character") << gbk("歌") << TextEncoding::Gb18030;
    QTest::newRow("big5") << big5(traditionalPoem) << TextEncoding::Big5;
    // Overlong and surrogate forms are not UTF-8, so the text is legacy Chinese.
    QTest::newRow("overlong utf-8") << QByteArray("\xC0\xAF") << TextEncoding::Gb18030;
    QTest::newRow("utf-8 surrogate") << QByteArray("\xED\xA0\x80") << TextEncoding::Gb18030;
}

void TestTextDecoding::detectsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, expected);
    QCOMPARE(tunovo::detectEncoding(bytes), expected);
}

void TestTextDecoding::decodesLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<TextEncoding>("encoding");

    QTest::newRow("utf-8") << QByteArray("春眠不觉晓\n处处闻啼鸟\n")
                           << lines({ "春眠不觉晓", "处处闻啼鸟" }) << TextEncoding::Utf8;
    QTest::newRow("utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF[00:01.00]歌\r\n")
                                        << lines({ "[00:01.00]歌" }) << TextEncoding::Utf8;
    QTest::newRow("utf-8 mark, then invalid bytes")
        << QByteArray("\xEF\xBB\xBF"
                      "a\xFFz")
        << lines({ "a\xEF\xBF\xBDz" }) << TextEncoding::Utf8;
    // A U+FFFD in the file itself is still valid UTF-8, not a sign of an error.
    QTest::newRow("utf-8 holding U+FFFD")
        << QByteArray("a\xEF\xBF\xBDz\n") << lines({ "a\xEF\xBF\xBDz" }) << TextEncoding::Utf8;
    QTest::newRow("gbk with crlf")
        << gbk("床前明月光\r\n疑是地上霜\r\n") << lines({ "床前明月光", "疑是地上霜" })
        << TextEncoding::Gb18030;
    QTest::newRow("gb18030 four-byte character")
        << gbk("𠀀字\n") << lines({ "𠀀字" }) << TextEncoding::Gb18030;
    QTest::newRow("big5") << big5(traditionalPoem)
                          << lines({ "[ti:登鸛雀樓]", "[ar:王之渙]", "[00:08.00]白日依山盡",
                                     "[00:12.00]黃河入海流", "[00:16.00]欲窮千里目",
                                     "[00:20.00]更上一層樓" })
                          << TextEncoding::Big5;
    QTest::newRow("utf-16le whole, zero bytes and all")
        << utf16le("[00:01]甲\r\n乙\n") << lines({ "[00:01]甲", "乙" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be") << utf16be("甲\r乙") << lines({ "甲", "乙" })
                              << TextEncoding::Utf16BE;
    QTest::newRow("utf-16 cut in half")
        << utf16le("甲").append('x') << lines({ "甲\xEF\xBF\xBD" }) << TextEncoding::Utf16LE;
    QTest::newRow("zero padding at the end ignored")
        << QByteArray("a\nb\0\0\0", 6) << lines({ "a", "b" }) << TextEncoding::Utf8;
    QTest::newRow("only zero bytes") << QByteArray(5, '\0') << QStringList() << TextEncoding::Utf8;
    QTest::newRow("gbk padded with zeros") << gbk("床前明月光\n").append(QByteArray(3, '\0'))
                                           << lines({ "床前明月光" }) << TextEncoding::Gb18030;
    QTest::newRow("utf-16le, zero padding")
        << utf16le("甲\n").append(QByteArray(4, '\0')) << lines({ "甲" }) << TextEncoding::Utf16LE;
    // Without a mark: zero bytes in the high-byte places of the ASCII characters and line ends.
    QTest::newRow("utf-16le without a mark")
        << utf16le("[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n").sliced(2)
        << lines({ "[00:01.00]床前明月光", "[00:02.00]疑是地上霜" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be without a mark")
        << utf16be("[00:01]一二三\n[00:02]丁七万\n").sliced(2)
        << lines({ "[00:01]一二三", "[00:02]丁七万" }) << TextEncoding::Utf16BE;
    QTest::newRow("utf-16le, chinese only but for the line ends")
        << utf16le("床前明月光疑是地上霜\n举头望明月低头思故乡\n").sliced(2)
        << lines({ "床前明月光疑是地上霜", "举头望明月低头思故乡" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-32le mark") << utf32("[00:01]甲\r\n𠀀\n", false)
                                   << lines({ "[00:01]甲", "𠀀" }) << TextEncoding::Utf32LE;
    QTest::newRow("utf-32be mark")
        << utf32("乙\n", true) << lines({ "乙" }) << TextEncoding::Utf32BE;
    // A surrogate without its pair would keep the line's tags from being found and could never be
    // saved.
    QTest::newRow("utf-16 lone high surrogate")
        << QByteArray("\xFF\xFE[\x00"
                      "0\x00"
                      "0\x00:\x00"
                      "0\x00"
                      "1\x00]\x00\x4D\x52\x00\xD8"
                      "\x0E\x54\r\x00\n\x00",
                      26)
        << lines({ "[00:01]前\xEF\xBF\xBD后" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-16 lone low surrogate at the end")
        << QByteArray("\xFE\xFF\x4E\x00\xDC\x00", 6) << lines({ "一\xEF\xBF\xBD" })
        << TextEncoding::Utf16BE;
    // Undecodable bytes become U+FFFD and must not swallow the line end after them.
    QTest::newRow("lone lead byte before lf")
        << QByteArray("\xC4\xE3\x81\nab\n") << lines({ "你\xEF\xBF\xBD", "ab" })
        << TextEncoding::Gb18030;
    QTest::newRow("lone lead byte before cr")
        << QByteArray("\xC4\xE3\x81\rab") << lines({ "你\xEF\xBF\xBD", "ab" })
        << TextEncoding::Gb18030;
    QTest::newRow("lone lead byte at the end")
        << QByteArray("\xC4\xE3\x81") << lines({ "你\xEF\xBF\xBD" }) << TextEncoding::Gb18030;
    QTest::newRow("utf-8 cut short at the end")
        << QByteArray("[00:01.00]A\xE4\xBD") << lines({ "[00:01.00]A\xEF\xBF\xBD" })
        << TextEncoding::Utf8;
    QTest::newRow("empty") << QByteArray() << QStringList() << TextEncoding::Utf8;
}

void TestTextDecoding::decodesLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(TextEncoding, encoding);

    const tunovo::Result<tunovo::DecodedLines> decoded = tunovo::decodeLines(bytes);
    QVERIFY2(decoded.ok(), qPrintable(decoded.error.reason));
    QCOMPARE(decoded.value.lines, expected);
    QCOMPARE(decoded.value.encoding, encoding);
}

void TestTextDecoding::refusesTextAfterAZero_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("zero inside 8-bit text") << QByteArray("a\nb\0c\nd", 7);
    QTest::newRow("zero first") << QByteArray("\0abc", 4);
    QTest::newRow("zero after a mark") << QByteArray("\xEF\xBB\xBF"
                                                     "a\0b",
                                                     6);
    QTest::newRow("binary") << QByteArray("\x7F"
                                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                                          20);
    QTest::newRow("utf-16 zero character inside")
        << utf16le("a").append(QByteArray(2, '\0')).append(utf16le("b").sliced(2));
}

// Showing only what stands before the zero would be a silent fragment of the file.
void TestTextDecoding::refusesTextAfterAZero()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(tunovo::decodeLines(bytes).error.kind, tunovo::ErrorKind::NotText);
}

void TestTextDecoding::decodesFileNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << QByteArray("song") << QStringLiteral("song");
    QTest::newRow("utf-8") << QByteArray("歌词") << QString::fromUtf8("歌词");
    QTest::newRow("gbk") << gbk("歌词") << QString::fromUtf8("歌词");
    QTest::newRow("empty") << QByteArray() << QString();
    // A name is never UTF-16, whatever its first bytes look like.
    QTest::newRow("utf-16 mark bytes")
        << QByteArray("\xFF\xFE song") << QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD song");
    QTest::newRow("utf-8 mark bytes") << QByteArray("\xEF\xBB\xBF"
                                                    "ab")
                                      << QChar(0xFEFF) + QStringLiteral("ab");
}

void TestTextDecoding::decodesFileNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(tunovo::decodeFileName(bytes), expected);
}

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
