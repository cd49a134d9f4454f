/*
 * Tests for turning raw bytes into text lines: splitting at CR, LF or CRLF, detecting and decoding
 * an encoding, decoding with a named encoding, and decoding file names. Local helpers build test
 * bytes by encoding UTF-8 literals with `QStringEncoder`, or by writing UTF-16 and UTF-32 units
 * with a byte order mark by hand, so rows can slice off the mark or append stray bytes. Besides
 * the text and the chosen encoding, rows check the loss record of a decoding. That record holds
 * whether the encoding was guessed, where the first zero stood and whether real bytes followed it,
 * and the first byte that became U+FFFD, with -1 meaning none.
 */
#include "text/LineSplitter.h"
#include "text/TextDecoding.h"

#include <QStringEncoder>
#include <QTest>

using tunovo::TextEncoding;

// Registers `TextEncoding` with Qt's meta-type system so it can be a test column and be read with
// `QFETCH`.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// Encodes `text` with the codec of the given name; the helpers below are thin wrappers over it.
QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// GB18030 is used for the rows called GBK, so characters outside GBK, such as the four-byte ones,
// can also be encoded.
QByteArray gbk(const char *utf8)
{
    return encoded("GB18030", QString::fromUtf8(utf8));
}
QByteArray big5(const char *utf8)
{
    return encoded("Big5", QString::fromUtf8(utf8));
}

QByteArray latin1(const char *utf8)
{
    return encoded("ISO-8859-1", QString::fromUtf8(utf8));
}

// Writes the FF FE mark, then copies the QString's UTF-16 units as they lie in memory, two bytes
// each, so the bytes follow the host's byte order. Rows call `sliced(2)` to drop the mark.
QByteArray utf16le(const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Writes the FE FF mark, then the high byte and the low byte of each UTF-16 unit. A character
// outside the BMP arrives as its two surrogate units.
QByteArray utf16be(const char *utf8)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar unit : QString::fromUtf8(utf8)) {
        bytes.append(char(unit.unicode() >> 8));
        bytes.append(char(unit.unicode() & 0xFF));
    }
    return bytes;
}

// Writes the UTF-32 mark in the chosen order, then each code point in four bytes. Big-endian
// shifts by 24, 16, 8, 0 and little-endian by 0, 8, 16, 24, so 'A' becomes 00 00 00 41 or 41 00 00
// 00.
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

// Builds an expected line list from UTF-8 literals, one QString per literal.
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
    void keepsEveryTwoByteCharacterUtf8();
    void saysWhenTheEncodingIsAGuess_data();
    void saysWhenTheEncodingIsAGuess();
    void decodesLines_data();
    void decodesLines();
    void zeroEndsTheText_data();
    void zeroEndsTheText();
    void reportsUndecodableBytes_data();
    void reportsUndecodableBytes();
    void reportsUndecodableBytesOfANamedEncoding_data();
    void reportsUndecodableBytesOfANamedEncoding();
    void decodesFileNames_data();
    void decodesFileNames();
};

// Each row gives bytes and the lines they split into. CR, LF and CRLF each end one line.
void TestTextDecoding::splitsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << lines({ "a", "b" });
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << lines({ "a", "b" });
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << lines({ "a", "b" });
    // LF followed by CR is not one end but two, so an empty line stands between `a` and `b`.
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << lines({ "a", "", "b" });
    // The first CR ends `a` alone, and the following CRLF ends an empty line.
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << lines({ "a", "", "b" });
    // A final line without an end still counts, and a final end adds no empty line after it.
    QTest::newRow("no final end") << QByteArray("a\nb") << lines({ "a", "b" });
    QTest::newRow("empty lines kept") << QByteArray("\n\na\n\n") << lines({ "", "", "a", "" });
    // No bytes give no lines, while a lone CRLF gives one empty line.
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("only a line end") << QByteArray("\r\n") << lines({ "" });
}

// `splitLines` reports each line as a start and a length into the buffer. The rows are ASCII, so
// Latin-1 turns them into the expected strings.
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
    QCOMPARE(tunovo::splitTextLines(tunovo::decodeText(bytes).text), expected);
}

// Short legacy text valid in both encodings is told apart by its share of common characters.
static void addShortLegacyRows()
{
    // Called last in `detectsEncoding_data`, so its rows use the two columns already added there
    // and are checked by `detectsEncoding`.
    QTest::newRow("big5, one line") << big5("[00:01.00]童年\r\n") << TextEncoding::Big5;
    QTest::newRow("big5, one line of two characters")
        << big5("[00:01.00]擁抱\r\n") << TextEncoding::Big5;
    QTest::newRow("big5, three characters") << big5("[00:01.00]舊時光\r\n") << TextEncoding::Big5;
    QTest::newRow("big5, two lines")
        << big5("[00:01.00]故鄉的雲\r\n[00:05.00]鳳凰花開\r\n") << TextEncoding::Big5;
    // A title tag with no time tag and no line end is enough to tell Big5.
    QTest::newRow("big5, title tag only") << big5("[ti:晴天娃娃]") << TextEncoding::Big5;
    QTest::newRow("gbk, one line") << gbk("[00:01.00]晚安北京\r\n") << TextEncoding::Gb18030;
    QTest::newRow("gbk, two lines")
        << gbk("[00:01.00]红豆相思\r\n[00:05.00]草原之夜\r\n") << TextEncoding::Gb18030;
    // Its bytes C6 AE D2 A1 are also valid UTF-8: Ʈҡ.
    QTest::newRow("gbk that is valid utf-8 by chance")
        << gbk("[00:01.00]飘摇\r\n") << TextEncoding::Gb18030;
    // Traditional characters written in GBK are still read as GB18030, not Big5.
    QTest::newRow("traditional text in gbk")
        << gbk("[00:01.00]讀書郎\r\n") << TextEncoding::Gb18030;
    // Two-byte UTF-8 of real alphabets stays UTF-8, though GBK could read some of it (ơ is C6 A1,
    // 啤 in GBK).
    QTest::newRow("utf-8 latin") << QByteArray("[00:01.00]café\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 cyrillic") << QByteArray("[00:01.00]мама\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 vietnamese")
        << QByteArray("[00:01.00]Em \xC6\xA1i\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 modifier letter")
        << QByteArray("\xCA\xBBOhana") << TextEncoding::Utf8; // ʻOhana
    QTest::newRow("utf-8, one vietnamese letter alone")
        << QByteArray("\xC6\xB0") << TextEncoding::Utf8; // ư
    QTest::newRow("utf-8 ipa") << QByteArray("[00:01.00]\xC9\x99\xCA\x8A\r\n") // əʊ
                               << TextEncoding::Utf8;
    QTest::newRow("utf-8 hebrew") << QByteArray("[00:01.00]שלום\r\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 arabic") << QByteArray("[00:01.00]حبيبي\r\n") << TextEncoding::Utf8;
}

// Short legacy text valid in both encodings is told apart by its share of common characters.
void TestTextDecoding::detectsEncoding_data()
{
    // Pure ASCII counts as UTF-8, and a UTF-8 or UTF-16 mark decides the encoding outright.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("expected");

    QTest::newRow("ascii") << QByteArray("[00:01.00]la la") << TextEncoding::Utf8;
    QTest::newRow("utf-8") << QByteArray("[00:01.00]床前明月光") << TextEncoding::Utf8;
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF[00:01]x") << TextEncoding::Utf8;
    QTest::newRow("utf-16le mark") << utf16le("歌") << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be mark") << utf16be("歌") << TextEncoding::Utf16BE;
    QTest::newRow("gbk") << gbk("[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n")
                         << TextEncoding::Gb18030;
    // Even a single line without tags, or a single character, is read as GB18030.
    QTest::newRow("very short gbk") << gbk("你好") << TextEncoding::Gb18030;
    QTest::newRow("one gbk character") << gbk("歌") << TextEncoding::Gb18030;
    QTest::newRow("big5") << big5(traditionalPoem) << TextEncoding::Big5;
    // One undecodable byte weighs as one byte. Qt's Big5 decoder takes nearly any pair: it reads
    // the stray 0x80 (GBK's euro sign) and 0xFF, and C7 B0 outside Big5's assigned ranges.
    QTest::newRow("gbk with a stray 0x80")
        << QByteArray("[00:01.00]\xb4\xb2\xc7\xb0\xc3\xf7\xd4\xc2\xb9\xe2\n[00:03.00]100\x80\n")
        << TextEncoding::Gb18030;
    // A stray byte at the very end, with no line end after it, does not turn the reading to Big5.
    QTest::newRow("gbk with a stray 0xff at the end")
        << QByteArray("[00:01.00]\xb4\xb2\xc7\xb0\xc3\xf7\xd4\xc2\xb9\xe2\n[00:03.00]100\xff")
        << TextEncoding::Gb18030;
    // A stray byte in a Big5 text does not turn the reading to GB18030.
    QTest::newRow("big5 with a stray byte")
        << big5(traditionalPoem).append("[00:24.00]100\x80\r\n") << TextEncoding::Big5;
    // Kana are no common Chinese characters, but Japanese lyrics are saved in GBK too.
    QTest::newRow("japanese in gbk")
        << gbk("[00:08.56]目の前で泣いている少女\n[00:10.25]壊れたおもちゃを片手にもって\n")
        << TextEncoding::Gb18030;
    // Overlong and surrogate forms are not UTF-8, so the text is legacy Chinese.
    QTest::newRow("overlong utf-8") << QByteArray("\xC0\xAF") << TextEncoding::Gb18030;
    // An encoded surrogate is no UTF-8, so these bytes fall to GB18030.
    QTest::newRow("utf-8 surrogate") << QByteArray("\xED\xA0\x80") << TextEncoding::Gb18030;
    // Adds the short legacy rows to this same table.
    addShortLegacyRows();
}

// `detectEncoding` is checked alone here; decoding is tested further down.
void TestTextDecoding::detectsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, expected);
    QCOMPARE(tunovo::detectEncoding(bytes), expected);
}

// Every assigned character that UTF-8 writes in two bytes is a letter, mark or symbol of some
// script: alone on a line, none is legacy Chinese that is valid UTF-8 by chance.
void TestTextDecoding::keepsEveryTwoByteCharacterUtf8()
{
    // Collects, in hex, every code point detected as anything other than UTF-8, so a failure lists
    // them all at once.
    QStringList misread;
    // 0xA0 skips the C1 controls, and 0x800 is the first code point that UTF-8 writes in three
    // bytes.
    for (char16_t c = 0xA0; c < 0x800; ++c) {
        // Code points Qt's tables call unassigned are skipped.
        if (QChar::category(c) == QChar::Other_NotAssigned)
            continue;
        // Each character is put in a tagged line with CRLF, shaped like a real lyrics line.
        const QString line = QStringLiteral("[00:01.00]") + QChar(c) + QStringLiteral("\r\n");
        if (tunovo::detectEncoding(line.toUtf8()) != TextEncoding::Utf8)
            misread.append(QString::number(c, 16));
    }
    QVERIFY2(misread.isEmpty(), qPrintable(misread.join(u' ')));
}

// `encoding` is the expected `decoded.encoding`, and `guessed` is the expected
// `loss.encodingGuessed`. Rows up to the first one named `gbk` are guesses; the rest are sure
// readings.
void TestTextDecoding::saysWhenTheEncodingIsAGuess_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("guessed");

    // Other 8-bit encodings are no sure reading: as GBK they give rare characters, or (Korean) the
    // pairs that are also EUC-KR's Hangul. Where their own reading is plain, they are read so.
    QTest::newRow("latin-1") << latin1("[00:01.00]Grüße aus München, schön\n")
                             << TextEncoding::Windows1252 << true;
    // Latin-1 bytes are reported as Windows-1252, and as a guess.
    QTest::newRow("latin-1, spanish")
        << latin1("[00:01.00]Mañana España\n") << TextEncoding::Windows1252 << true;
    QTest::newRow("latin-1, french")
        << latin1("[00:01.00]Là-bas, à côté de la fenêtre\n") << TextEncoding::Windows1252 << true;
    // Shift_JIS is recognised, but still marked as a guess.
    QTest::newRow("shift_jis") << encoded("Shift_JIS", QString::fromUtf8("[00:01.00]君が代は\n"))
                               << TextEncoding::ShiftJis << true;
    QTest::newRow("shift_jis, lines")
        << encoded("Shift_JIS",
                   QString::fromUtf8("[00:01.00]君が代は\n[00:02.00]千代に八千代に\n[00:03.00]"
                                     "さざれ石の巌となりて\n"))
        << TextEncoding::ShiftJis << true;
    // Short Korean cannot be told from Chinese; longer Korean can.
    QTest::newRow("euc-kr") << encoded("EUC-KR", QString::fromUtf8("[00:01.00]사랑해요\n"))
                            << TextEncoding::Gb18030 << true;
    // With several lines, EUC-KR is told apart from GB18030, though still marked as a guess.
    QTest::newRow("euc-kr, lines")
        << encoded("EUC-KR",
                   QString::fromUtf8("[00:01.00]사랑해요\n[00:02.00]보고 싶어요\n"
                                     "[00:03.00]안녕하세요 오늘도 좋은 하루\n"))
        << TextEncoding::EucKr << true;
    // Short GBK whose bytes also fall in EUC-KR's Hangul range is read as GB18030, and marked as a
    // guess.
    QTest::newRow("short gbk in the hangul pairs") << gbk("你好") << TextEncoding::Gb18030 << true;
    QTest::newRow("gbk that is valid utf-8 by chance")
        << gbk("[00:01.00]飘摇\r\n") << TextEncoding::Gb18030 << true;
    // `sliced(2)` drops the mark. Chinese UTF-16LE without any zero byte is still read as
    // UTF-16LE, but marked as a guess.
    QTest::newRow("utf-16le without a zero byte")
        << utf16le("我爱你").sliced(2) << TextEncoding::Utf16LE << true;
    // 你好 is 60 4F 7D 59: plain ASCII too, `O}Y, which it stays.
    QTest::newRow("utf-16le without a zero byte, ascii as bytes")
        << utf16le("你好").sliced(2) << TextEncoding::Utf8 << true;
    // Zero padding after UTF-16LE without a mark keeps the reading, and the guess.
    QTest::newRow("utf-16le, chinese padded with zeros")
        << utf16le("床前明月光").sliced(2).append(QByteArray(6, '\0')) << TextEncoding::Utf16LE
        << true;

    // From here on, the encoding is not a guess.
    QTest::newRow("gbk") << gbk("[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n")
                         << TextEncoding::Gb18030 << false;
    QTest::newRow("japanese in gbk")
        << gbk("[00:08.56]目の前で泣いている少女\n[00:10.25]壊れたおもちゃを片手にもって\n")
        << TextEncoding::Gb18030 << false;
    QTest::newRow("big5") << big5(traditionalPoem) << TextEncoding::Big5 << false;
    // A one-line Big5 text is a sure reading here.
    QTest::newRow("big5, one line") << big5("[00:01.00]童年\r\n") << TextEncoding::Big5 << false;
    // Its loss is told instead.
    QTest::newRow("gbk with a stray 0x80")
        << QByteArray("[00:01.00]\xb4\xb2\xc7\xb0\xc3\xf7\xd4\xc2\xb9\xe2\n[00:03.00]100\x80\n")
        << TextEncoding::Gb18030 << false;
    // Valid UTF-8 with non-ASCII letters is a sure reading.
    QTest::newRow("utf-8") << QByteArray("[00:01.00]Em \xC6\xA1i\r\n") << TextEncoding::Utf8
                           << false;
    // A mark makes UTF-16LE certain.
    QTest::newRow("utf-16le with a mark") << utf16le("歌") << TextEncoding::Utf16LE << false;
    // ASCII without a space is still a sure UTF-8.
    QTest::newRow("ascii without a space") << QByteArray("Hello!") << TextEncoding::Utf8 << false;
    // Without a mark, the zero high bytes of the ASCII characters make the UTF-16LE reading sure.
    QTest::newRow("utf-16le with ascii, without a mark")
        << utf16le("[00:01.00]歌\r\n").sliced(2) << TextEncoding::Utf16LE << false;
}

// What the command says it guessed, and never writes over its file.
void TestTextDecoding::saysWhenTheEncodingIsAGuess()
{
    // `decoded.encoding` is optional, so comparing it with `std::optional(encoding)` also fails
    // when no encoding is set.
    QFETCH(QByteArray, bytes);
    const tunovo::DecodedText decoded = tunovo::decodeText(bytes);
    QFETCH(TextEncoding, encoding);
    QCOMPARE(decoded.encoding, std::optional(encoding));
    QTEST(decoded.loss.encodingGuessed, "guessed");
}

// UTF-16 without a mark is judged by whether it is valid, plausible text: paired surrogates,
// assigned characters, line ends in its byte order, nothing but padding after a zero unit.
static void addUtf16WithoutAMarkRows()
{
    // 一 (U+4E00), 上 (U+4E0A) and 下 (U+4E0B) have a zero or a line-end byte of their own.
    const char *const fewAscii = "一上一下\r\n七上八下\r\n万一\r\n";
    // Expected lines shared by the little-endian, padded and big-endian rows built from
    // `fewAscii`.
    const QStringList fewAsciiLines = lines({ "一上一下", "七上八下", "万一" });
    QTest::newRow("utf-16le, chinese with few ascii characters")
        << utf16le(fewAscii).sliced(2) << fewAsciiLines << TextEncoding::Utf16LE;
    // Trailing zero bytes, here 64 of them, are padding and do not change the lines or the
    // encoding.
    QTest::newRow("utf-16le, the same with zero padding")
        << utf16le(fewAscii).sliced(2).append(QByteArray(64, '\0')) << fewAsciiLines
        << TextEncoding::Utf16LE;
    // An odd count of zero bytes, leaving half a unit at the end, is still taken as padding.
    QTest::newRow("utf-16le, odd zero padding")
        << utf16le(fewAscii).sliced(2).append(QByteArray(3, '\0')) << fewAsciiLines
        << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be, chinese with few ascii characters")
        << utf16be(fewAscii).sliced(2) << fewAsciiLines << TextEncoding::Utf16BE;
    // One Chinese line with zero padding is still read as UTF-16LE.
    QTest::newRow("utf-16le, one chinese line, zero padding")
        << utf16le("床前明月光").sliced(2).append(QByteArray(6, '\0')) << lines({ "床前明月光" })
        << TextEncoding::Utf16LE;
    // Hangul and Arabic without a mark are read in their byte order, with their line ends found in
    // it.
    QTest::newRow("utf-16le, korean")
        << utf16le("[00:01.00]사랑해요\r\n[00:02.00]안녕\r\n").sliced(2)
        << lines({ "[00:01.00]사랑해요", "[00:02.00]안녕" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-16be, arabic")
        << utf16be("[00:01.00]مرحبا بكم\n[00:02.00]شكرا جزيلا\n").sliced(2)
        << lines({ "[00:01.00]مرحبا بكم", "[00:02.00]شكرا جزيلا" }) << TextEncoding::Utf16BE;
    // A valid surrogate pair, here for an emoji, is no obstacle to the UTF-16 reading.
    QTest::newRow("utf-16le, an emoji pair")
        << utf16le("[00:01]歌😀\n").sliced(2) << lines({ "[00:01]歌😀" }) << TextEncoding::Utf16LE;
    // One unlikely character weighs as one: a private-use one, a control, or one newer than Qt's
    // tables (U+2FFC came in Unicode 15.1).
    QTest::newRow("utf-16le, a private-use character")
        << utf16le("[ti:Song \uF8FF]\r\n[00:01.00]Hello\r\n").sliced(2)
        << lines({ "[ti:Song \uF8FF]", "[00:01.00]Hello" }) << TextEncoding::Utf16LE;
    // A private-use character in big-endian order is weighed the same way as in little-endian.
    QTest::newRow("utf-16be, a private-use character")
        << utf16be("[ti:Song \uE000]\n[00:01.00]Hello\n").sliced(2)
        << lines({ "[ti:Song \uE000]", "[00:01.00]Hello" }) << TextEncoding::Utf16BE;
    // A lone control character inside UTF-16LE text keeps the reading and stays in the line.
    QTest::newRow("utf-16le, a control character")
        << utf16le("[00:01.00]Hello\x1B\r\n[00:02.00]world\r\n").sliced(2)
        << lines({ "[00:01.00]Hello\x1B", "[00:02.00]world" }) << TextEncoding::Utf16LE;
    QTest::newRow("utf-16le, a character newer than the tables")
        << utf16le("[00:01.00]\u2FFC\u6C34\u6728\r\n[00:02.00]Hello\r\n").sliced(2)
        << lines({ "[00:01.00]\u2FFC\u6C34\u6728", "[00:02.00]Hello" }) << TextEncoding::Utf16LE;
    // Chinese alone has no zero byte: 我爱你 is 11 62 31 72 60 4F.
    QTest::newRow("utf-16le without a zero byte")
        << utf16le("我爱你").sliced(2) << lines({ "我爱你" }) << TextEncoding::Utf16LE;
    // A longer text without zero bytes, full-width punctuation included, is also read as UTF-16LE.
    QTest::newRow("utf-16le without a zero byte, longer")
        << utf16le("我爱你，我爱你。").sliced(2) << lines({ "我爱你，我爱你。" })
        << TextEncoding::Utf16LE;
    // The same holds in big-endian order without a mark.
    QTest::newRow("utf-16be without a zero byte")
        << utf16be("我爱你").sliced(2) << lines({ "我爱你" }) << TextEncoding::Utf16BE;
    // 8-bit text with a control character but no zero byte stays 8-bit.
    QTest::newRow("ascii with an end-of-file character")
        << QByteArray("[00:01.00]Hello\r\n[00:02.00]world\x1A")
        << lines({ "[00:01.00]Hello", "[00:02.00]world\x1A" }) << TextEncoding::Utf8;
    // GBK with an escape character stays GB18030, with the escape kept in the line.
    QTest::newRow("gbk with an escape character")
        << gbk("[00:01.00]床前明月光\x1B\r\n") << lines({ "[00:01.00]床前明月光\x1B" })
        << TextEncoding::Gb18030;
    // The lines end in CR and a zero byte: 8-bit text, which the first zero ends.
    QTest::newRow("gbk, lines ending in cr and a zero")
        << gbk("[00:01.00]床前明月光\r")
               .append('\0')
               .append(gbk("[00:02.00]疑是地上霜\r"))
               .append('\0')
        << lines({ "[00:01.00]床前明月光" }) << TextEncoding::Gb18030;
    // The same rule holds for shorter lines, which give fewer bytes before each zero.
    QTest::newRow("gbk, odd lines ending in cr and a zero")
        << gbk("[00:01]月光\r").append('\0').append(gbk("[00:02]霜\r")).append('\0')
        << lines({ "[00:01]月光" }) << TextEncoding::Gb18030;
    // 16 ASCII characters and 4 zero bytes make the 20 bytes. The zeros end the text and do not
    // make it UTF-16.
    QTest::newRow("ascii padded with zeros") << QByteArray("[ti:Hello world]\0\0\0\0", 20)
                                             << lines({ "[ti:Hello world]" }) << TextEncoding::Utf8;
    // 17 characters and 3 zeros, an odd count, are read the same way.
    QTest::newRow("ascii padded with an odd count of zeros")
        << QByteArray("[ti:Hello world]x\0\0\0", 20) << lines({ "[ti:Hello world]x" })
        << TextEncoding::Utf8;
    // Zero padding after GBK or UTF-8 is dropped, and the 8-bit encoding is kept.
    QTest::newRow("gbk padded with zeros") << gbk("床前明月光\n").append(QByteArray(3, '\0'))
                                           << lines({ "床前明月光" }) << TextEncoding::Gb18030;
    QTest::newRow("utf-8 padded with zeros")
        << QByteArray("春眠不觉晓\n").append(QByteArray(5, '\0')) << lines({ "春眠不觉晓" })
        << TextEncoding::Utf8;
    // A lone surrogate is not UTF-16: the text is 8-bit and ends at its first zero byte.
    QTest::newRow("lone surrogate")
        << QByteArray("a\0\x00\xD8x\0", 6) << lines({ "a" }) << TextEncoding::Utf8;
    // The zero unit at bytes 4 and 5 is followed by `c`, which is no padding, so the text is not
    // UTF-16. Read as 8-bit, it ends at the zero at byte 1, leaving `a`.
    QTest::newRow("text after a zero unit")
        << QByteArray("a\0b\0\0\0c\0", 8) << lines({ "a" }) << TextEncoding::Utf8;
}

// Each row gives bytes, the lines that `decodeText` then `splitTextLines` produce, and the
// encoding chosen. Expected literals write U+FFFD as its UTF-8 bytes EF BF BD.
void TestTextDecoding::decodesLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<TextEncoding>("encoding");

    QTest::newRow("utf-8") << QByteArray("春眠不觉晓\n处处闻啼鸟\n")
                           << lines({ "春眠不觉晓", "处处闻啼鸟" }) << TextEncoding::Utf8;
    // A UTF-8 mark is dropped from the text.
    QTest::newRow("utf-8 mark dropped") << QByteArray("\xEF\xBB\xBF[00:01.00]歌\r\n")
                                        << lines({ "[00:01.00]歌" }) << TextEncoding::Utf8;
    // Even after a UTF-8 mark, an invalid byte becomes one U+FFFD and the letters around it stay.
    QTest::newRow("utf-8 mark, then invalid bytes")
        << QByteArray("\xEF\xBB\xBF"
                      "a\xFFz")
        << lines({ "a\xEF\xBF\xBDz" }) << TextEncoding::Utf8;
    // A U+FFFD in the file itself is still valid UTF-8, not a sign of an error.
    QTest::newRow("utf-8 holding U+FFFD")
        << QByteArray("a\xEF\xBF\xBDz\n") << lines({ "a\xEF\xBF\xBDz" }) << TextEncoding::Utf8;
    // GBK with CRLF line ends splits into two lines.
    QTest::newRow("gbk with crlf")
        << gbk("床前明月光\r\n疑是地上霜\r\n") << lines({ "床前明月光", "疑是地上霜" })
        << TextEncoding::Gb18030;
    // A GB18030 four-byte character decodes to one character outside the BMP.
    QTest::newRow("gb18030 four-byte character")
        << gbk("𠀀字\n") << lines({ "𠀀字" }) << TextEncoding::Gb18030;
    QTest::newRow("big5") << big5(traditionalPoem)
                          << lines({ "[ti:登鸛雀樓]", "[ar:王之渙]", "[00:08.00]白日依山盡",
                                     "[00:12.00]黃河入海流", "[00:16.00]欲窮千里目",
                                     "[00:20.00]更上一層樓" })
                          << TextEncoding::Big5;
    // With a mark, the zero bytes of UTF-16 are part of its units and do not end the text.
    QTest::newRow("utf-16le whole, zero bytes and all")
        << utf16le("[00:01]甲\r\n乙\n") << lines({ "[00:01]甲", "乙" }) << TextEncoding::Utf16LE;
    // A lone CR ends a line in UTF-16BE as it does in 8-bit text.
    QTest::newRow("utf-16be") << utf16be("甲\r乙") << lines({ "甲", "乙" })
                              << TextEncoding::Utf16BE;
    // A single byte after the last whole unit becomes one U+FFFD at the end of the line.
    QTest::newRow("utf-16 cut in half")
        << utf16le("甲").append('x') << lines({ "甲\xEF\xBF\xBD" }) << TextEncoding::Utf16LE;
    // The first zero ends the text, so the trailing zero bytes give no extra line.
    QTest::newRow("zero padding at the end ignored")
        << QByteArray("a\nb\0\0\0", 6) << lines({ "a", "b" }) << TextEncoding::Utf8;
    // Only zero bytes give no lines, and the encoding falls back to UTF-8.
    QTest::newRow("only zero bytes") << QByteArray(5, '\0') << QStringList() << TextEncoding::Utf8;
    QTest::newRow("gbk padded with zeros") << gbk("床前明月光\n").append(QByteArray(3, '\0'))
                                           << lines({ "床前明月光" }) << TextEncoding::Gb18030;
    // Zero padding after UTF-16LE with a mark is dropped as well.
    QTest::newRow("utf-16le, zero padding")
        << utf16le("甲\n").append(QByteArray(4, '\0')) << lines({ "甲" }) << TextEncoding::Utf16LE;
    // Without a mark: zero bytes in the high-byte places of the ASCII characters and line ends.
    QTest::newRow("utf-16le without a mark")
        << utf16le("[00:01.00]床前明月光\r\n[00:02.00]疑是地上霜\r\n").sliced(2)
        << lines({ "[00:01.00]床前明月光", "[00:02.00]疑是地上霜" }) << TextEncoding::Utf16LE;
    // Without a mark, big-endian UTF-16 is recognised by the zero bytes in the ASCII characters.
    QTest::newRow("utf-16be without a mark")
        << utf16be("[00:01]一二三\n[00:02]丁七万\n").sliced(2)
        << lines({ "[00:01]一二三", "[00:02]丁七万" }) << TextEncoding::Utf16BE;
    // Line ends alone supply the zero bytes that make this text UTF-16LE.
    QTest::newRow("utf-16le, chinese only but for the line ends")
        << utf16le("床前明月光疑是地上霜\n举头望明月低头思故乡\n").sliced(2)
        << lines({ "床前明月光疑是地上霜", "举头望明月低头思故乡" }) << TextEncoding::Utf16LE;
    // Latin-1 bytes decode through Windows-1252 with their accented letters intact.
    QTest::newRow("latin-1") << latin1("[00:01.00]Grüße aus München\r\n[00:02.00]Mañana España\r\n")
                             << lines({ "[00:01.00]Grüße aus München", "[00:02.00]Mañana España" })
                             << TextEncoding::Windows1252;
    // Two EUC-KR lines decode as EUC-KR.
    QTest::newRow("euc-kr, lines")
        << encoded("EUC-KR", QString::fromUtf8("[00:01.00]사랑해요\n[00:02.00]보고 싶어요\n"))
        << lines({ "[00:01.00]사랑해요", "[00:02.00]보고 싶어요" }) << TextEncoding::EucKr;
    // uchardet names a Central European code page for these, and the reading in it is plain.
    QTest::newRow("czech in iso-8859-2")
        << encoded("ISO-8859-2", QString::fromUtf8("[00:01.00]Dobrý den, přátelé\n"))
        << lines({ "[00:01.00]Dobrý den, přátelé" }) << TextEncoding::Windows1250;
    // A UTF-32LE mark decodes its units, including one outside the BMP.
    QTest::newRow("utf-32le mark") << utf32("[00:01]甲\r\n𠀀\n", false)
                                   << lines({ "[00:01]甲", "𠀀" }) << TextEncoding::Utf32LE;
    // The out-of-range unit becomes one U+FFFD between the two neighbouring characters.
    QTest::newRow("utf-32 past U+10FFFF") << utf32("甲", true)
                                                 .append(QByteArray("\x00\xA1\x00\x03", 4))
                                                 .append(utf32("乙\n", true).sliced(4))
                                          << lines({ "甲\xEF\xBF\xBD乙" }) << TextEncoding::Utf32BE;
    // A UTF-32BE mark alone decides the encoding.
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
    // A low surrogate with nothing before it, here at the very end, also becomes U+FFFD.
    QTest::newRow("utf-16 lone low surrogate at the end")
        << QByteArray("\xFE\xFF\x4E\x00\xDC\x00", 6) << lines({ "一\xEF\xBF\xBD" })
        << TextEncoding::Utf16BE;
    // Undecodable bytes become U+FFFD and must not swallow the line end after them.
    QTest::newRow("lone lead byte before lf")
        << QByteArray("\xC4\xE3\x81\nab\n") << lines({ "你\xEF\xBF\xBD", "ab" })
        << TextEncoding::Gb18030;
    // A lone lead byte before a CR is replaced, and the CR still ends the line.
    QTest::newRow("lone lead byte before cr")
        << QByteArray("\xC4\xE3\x81\rab") << lines({ "你\xEF\xBF\xBD", "ab" })
        << TextEncoding::Gb18030;
    // A lone lead byte at the end of the input becomes U+FFFD.
    QTest::newRow("lone lead byte at the end")
        << QByteArray("\xC4\xE3\x81") << lines({ "你\xEF\xBF\xBD" }) << TextEncoding::Gb18030;
    // A UTF-8 sequence cut short at the end becomes one U+FFFD.
    QTest::newRow("utf-8 cut short at the end")
        << QByteArray("[00:01.00]A\xE4\xBD") << lines({ "[00:01.00]A\xEF\xBF\xBD" })
        << TextEncoding::Utf8;
    // No bytes give no lines, and the encoding is UTF-8.
    QTest::newRow("empty") << QByteArray() << QStringList() << TextEncoding::Utf8;
    // Adds the rows of UTF-16 without a mark to this same table.
    addUtf16WithoutAMarkRows();
}

// Each row is decoded, split into lines, and its encoding checked.
void TestTextDecoding::decodesLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(TextEncoding, encoding);

    const tunovo::DecodedText decoded = tunovo::decodeText(bytes);
    QCOMPARE(tunovo::splitTextLines(decoded.text), expected);
    QCOMPARE(decoded.encoding, std::optional(encoding));
}

// `zeroOffset` is the byte offset of the first zero in the input, or -1 when there is none.
// `bytesAfterZero` tells whether anything other than zero bytes follows it.
void TestTextDecoding::zeroEndsTheText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<qsizetype>("zeroOffset");
    QTest::addColumn<bool>("bytesAfterZero"); // other than zero padding

    // The zero at offset 3 cuts `b` short, and `c` and `d` are lost.
    QTest::newRow("zero inside 8-bit text") << QByteArray("a\nb\0c\nd", 7) << lines({ "a", "b" })
                                            << TextEncoding::Utf8 << qsizetype(3) << true;
    // A zero at offset 0 leaves no text at all.
    QTest::newRow("zero first") << QByteArray("\0\xC4\xE3", 3) << QStringList()
                                << TextEncoding::Utf8 << qsizetype(0) << true;
    // A zero unit first, followed by text, is not UTF-16. The zero at offset 0 ends the text
    // before `abc`.
    QTest::newRow("zero unit first")
        << QByteArray("\0\0abc", 5) << QStringList() << TextEncoding::Utf8 << qsizetype(0) << true;
    // The offset counts the three mark bytes, so the zero after `a` is at 3 + 1 = 4.
    QTest::newRow("zero after a utf-8 mark")
        << QByteArray("\xEF\xBB\xBF"
                      "a\0b",
                      6)
        << lines({ "a" }) << TextEncoding::Utf8 << qsizetype(4) << true;
    // An old program's fixed buffer: the text, a zero, then what the buffer held before.
    QTest::newRow("gbk, a zero, then an older text")
        << gbk("床前明月光\r\n疑是地上霜\r\n").append('\0').append(gbk("举头望明月\r\n低头"))
        << lines({ "床前明月光", "疑是地上霜" }) << TextEncoding::Gb18030 << qsizetype(24) << true;
    // The zero stands right after the poem, so its offset equals the poem's byte count.
    QTest::newRow("big5, a zero, then binary")
        << big5(traditionalPoem).append(QByteArray("\0\x01\x02\xFF\xFE\0\x80", 7))
        << lines({ "[ti:登鸛雀樓]", "[ar:王之渙]", "[00:08.00]白日依山盡", "[00:12.00]黃河入海流",
                   "[00:16.00]欲窮千里目", "[00:20.00]更上一層樓" })
        << TextEncoding::Big5 << big5(traditionalPoem).size() << true;
    // Nothing but zeros follows the first one, so `bytesAfterZero` is false.
    QTest::newRow("zero padding") << QByteArray("a\nb\0\0\0", 6) << lines({ "a", "b" })
                                  << TextEncoding::Utf8 << qsizetype(3) << false;
    // The mark and `a` take 4 bytes, so the zero unit starts at offset 4.
    QTest::newRow("utf-16 zero character, then text")
        << utf16le("a").append(QByteArray(2, '\0')).append(utf16le("b").sliced(2)) << lines({ "a" })
        << TextEncoding::Utf16LE << qsizetype(4) << true;
    // U+4E00 is 00 4E: a zero byte, not a zero unit.
    QTest::newRow("utf-16 zero byte inside a character")
        << utf16le("一\n二").append(QByteArray(3, '\0')) << lines({ "一", "二" })
        << TextEncoding::Utf16LE << qsizetype(8) << false;
    // Mark, 甲 and the line end take 4 bytes each, so the zero unit is at 12.
    QTest::newRow("utf-32 zero character")
        << utf32("甲\n", false).append(QByteArray(4, '\0')).append(utf32("乙", false).sliced(4))
        << lines({ "甲" }) << TextEncoding::Utf32LE << qsizetype(12) << true;
    // No zero gives an offset of -1.
    QTest::newRow("no zero") << QByteArray("a\n") << lines({ "a" }) << TextEncoding::Utf8
                             << qsizetype(-1) << false;
}

// The first zero ends the text, as old programs that wrote a text from a fixed buffer rely on:
// it and all after it are ignored, and where it stood is told.
void TestTextDecoding::zeroEndsTheText()
{
    // Each row is decoded, then its lines, encoding, zero offset and `bytesAfterZero` are checked.
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(TextEncoding, encoding);
    QFETCH(qsizetype, zeroOffset);

    const tunovo::DecodedText decoded = tunovo::decodeText(bytes);
    QCOMPARE(tunovo::splitTextLines(decoded.text), expected);
    QCOMPARE(decoded.encoding, std::optional(encoding));
    QCOMPARE(decoded.loss.zeroOffset, zeroOffset);
    QTEST(decoded.loss.bytesAfterZero, "bytesAfterZero");
}

// `offset` is the input position of the first byte that became U+FFFD, or -1, and `byte` is that
// byte's value.
void TestTextDecoding::reportsUndecodableBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<int>("byte");

    // 你 takes bytes 0 and 1, so the lone lead byte is at 2.
    QTest::newRow("gbk lone lead byte") << QByteArray("\xC4\xE3\x81\nab\n") << qsizetype(2) << 0x81;
    // The two letters and one full character take 4 bytes, so the unfinished lead byte is at 4.
    QTest::newRow("gbk cut short at the end")
        << QByteArray("ab\xC4\xE3\xC4") << qsizetype(4) << 0xC4;
    // `[00:01.00]A` is 11 bytes, so the cut-short sequence starts at offset 11.
    QTest::newRow("utf-8 cut short at the end")
        << QByteArray("[00:01.00]A\xE4\xBD") << qsizetype(11) << 0xE4;
    // The offset counts the mark: 3 + 1 = 4.
    QTest::newRow("invalid byte after a utf-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                                   "a\xFFz")
                                                     << qsizetype(4) << 0xFF;
    // Mark 3, `a` 1, the U+FFFD 3 and `z` 1 put the invalid byte at 8. The U+FFFD already in the
    // file is not reported.
    QTest::newRow("utf-8 holding U+FFFD, then an invalid byte") << QByteArray("\xEF\xBB\xBF"
                                                                              "a\xEF\xBF\xBDz\x80")
                                                                << qsizetype(8) << 0x80;
    // A U+FFFD written in the file is valid, so nothing is reported.
    QTest::newRow("utf-8 holding U+FFFD") << QByteArray("a\xEF\xBF\xBDz\n") << qsizetype(-1) << 0;
    // The four bytes after 床 decode as a character, so the first loss is the broken pair at 2 + 4
    // + 2 = 8.
    QTest::newRow("gb18030 holding U+FFFD, then a broken pair")
        << gbk("床").append("\x84\x31\xA4\x37").append(gbk("前")).append("\x81\n") << qsizetype(8)
        << 0x81;
    // The mark and 甲 take 4 bytes. The lone surrogate unit starts there, and its first byte, 0x00,
    // is reported.
    QTest::newRow("utf-16 lone surrogate")
        << utf16le("甲").append(QByteArray("\x00\xD8", 2)).append(utf16le("乙").sliced(2))
        << qsizetype(4) << 0x00;
    // The odd byte after the mark and 甲 is at offset 4.
    QTest::newRow("utf-16 cut in half") << utf16le("甲").append('x') << qsizetype(4) << int('x');
    // Qt's own UTF-32 decoder made a zero and lone surrogates of a code point past U+10FFFF.
    QTest::newRow("utf-32 past U+10FFFF") << utf32("甲", true)
                                                 .append(QByteArray("\x00\xA1\x00\x03", 4))
                                                 .append(utf32("乙", true).sliced(4))
                                          << qsizetype(8) << 0x00;
    // The surrogate unit follows the 4-byte mark and 甲, at 8, and its first byte is 0x00.
    QTest::newRow("utf-32 surrogate")
        << utf32("甲", false).append(QByteArray("\x00\xD8\x00\x00", 4)) << qsizetype(8) << 0x00;
    // The invalid byte lies after the zero, which ends the text, so nothing is reported.
    QTest::newRow("before the zero only") << QByteArray("ab\0\xFF", 4) << qsizetype(-1) << 0;
    // GBK that decodes in full reports nothing.
    QTest::newRow("clean gbk") << gbk("床前明月光\r\n") << qsizetype(-1) << 0;
    // The stray 0x80 is at byte 34 of the input.
    QTest::newRow("gbk with a stray 0x80")
        << QByteArray("[00:01.00]\xb4\xb2\xc7\xb0\xc3\xf7\xd4\xc2\xb9\xe2\n[00:03.00]100\x80\n")
        << qsizetype(34) << 0x80;
}

// The first byte that became U+FFFD, for the command to refuse a lossy rewrite in place.
void TestTextDecoding::reportsUndecodableBytes()
{
    // The byte value is compared only when a position was reported.
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);
    QFETCH(int, byte);

    const tunovo::DecodedText decoded = tunovo::decodeText(bytes);
    QCOMPARE(decoded.loss.undecodableOffset, offset);
    if (offset >= 0)
        QCOMPARE(int(decoded.loss.undecodableByte), byte);
}

// `decodeTextAs` uses the named encoding with no detection. Each row gives the whole expected
// text, the first undecodable offset and the first zero offset.
void TestTextDecoding::reportsUndecodableBytesOfANamedEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("zeroOffset");

    // 童年 takes 4 bytes. The broken pair becomes one U+FFFD, and its second byte stays as `0`.
    QTest::newRow("big5 named, broken pair")
        << big5("童年").append("\xA4\x30") << QByteArray("Big5")
        << QString::fromUtf8("童年\xEF\xBF\xBD"
                             "0")
        << qsizetype(4) << qsizetype(-1);
    // A lone low surrogate after the mark and 甲 is at 4 and becomes U+FFFD.
    QTest::newRow("utf-16le named, after its mark")
        << utf16le("甲").append(QByteArray("\x00\xDC", 2)) << QByteArray("UTF-16LE")
        << QString::fromUtf8("甲\xEF\xBF\xBD") << qsizetype(4) << qsizetype(-1);
    // The zero unit at 4 ends the text, so `x` is dropped and nothing counts as undecodable.
    QTest::newRow("utf-16le named, zero unit")
        << utf16le("甲").append(QByteArray(2, '\0')).append("x\0", 2) << QByteArray("UTF-16LE")
        << QString::fromUtf8("甲") << qsizetype(-1) << qsizetype(4);
    // In named UTF-32LE, the out-of-range unit at 8 becomes one U+FFFD.
    QTest::newRow("utf-32le named, past U+10FFFF")
        << utf32("甲", false)
               .append(QByteArray("\x03\x00\xA1\x00", 4))
               .append(utf32("乙", false).sliced(4))
        << QByteArray("UTF-32LE") << QString::fromUtf8("甲\xEF\xBF\xBD乙") << qsizetype(8)
        << qsizetype(-1);
    // A zero byte ends the text even under a named 8-bit encoding, here at offset 2.
    QTest::newRow("gb18030 named, zero byte")
        << QByteArray("ab\0cd", 5) << QByteArray("GB18030") << QStringLiteral("ab") << qsizetype(-1)
        << qsizetype(2);
}

// The decoded text is compared whole, without splitting into lines.
void TestTextDecoding::reportsUndecodableBytesOfANamedEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, expected);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, zeroOffset);

    const tunovo::DecodedText decoded = tunovo::decodeTextAs(bytes, encoding);
    QCOMPARE(decoded.text, expected);
    QCOMPARE(decoded.loss.undecodableOffset, offset);
    QCOMPARE(decoded.loss.zeroOffset, zeroOffset);
}

// Each row gives the bytes of a file name and the name `decodeFileName` must produce.
void TestTextDecoding::decodesFileNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << QByteArray("song") << QStringLiteral("song");
    QTest::newRow("utf-8") << QByteArray("歌词") << QString::fromUtf8("歌词");
    QTest::newRow("gbk") << gbk("歌词") << QString::fromUtf8("歌词");
    // No bytes give an empty name.
    QTest::newRow("empty") << QByteArray() << QString();
    // Valid UTF-8 whose GBK reading is all common characters ([ti:童) stays UTF-8 in a name.
    QTest::newRow("utf-8 of an unusual character")
        << QByteArray("[ti:\xCD\xAF") << QStringLiteral("[ti:") + QChar(0x36F);
    // A name is never UTF-16, whatever its first bytes look like.
    QTest::newRow("utf-16 mark bytes")
        << QByteArray("\xFF\xFE song") << QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD song");
    // A name keeps the UTF-8 mark as U+FEFF at its start, where `decodeText` drops it.
    QTest::newRow("utf-8 mark bytes") << QByteArray("\xEF\xBB\xBF"
                                                    "ab")
                                      << QChar(0xFEFF) + QStringLiteral("ab");
}

// Names go through `decodeFileName` directly, with no line splitting or loss record.
void TestTextDecoding::decodesFileNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(tunovo::decodeFileName(bytes), expected);
}

// `QTEST_GUILESS_MAIN` gives a `main` with a `QCoreApplication`. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this `.cpp`.
QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
