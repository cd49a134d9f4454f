#include "text/TextSaving.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestTextSaving final : public QObject
{
    Q_OBJECT

private slots:
    void writesBytes_data();
    void writesBytes();
    void refusesCharactersTheEncodingCannotHold_data();
    void refusesCharactersTheEncodingCannotHold();
    void takesTheCLocaleForUtf8();
};

void TestTextSaving::writesBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("crlf, no mark") << u("床前\n明月光\n") << QByteArray("UTF-8")
                                   << QByteArray("\xE5\xBA\x8A\xE5\x89\x8D\r\n"
                                                 "\xE6\x98\x8E\xE6\x9C\x88\xE5\x85\x89\r\n");
    QTest::newRow("nothing added at the end")
        << u("a\nb") << QByteArray("UTF-8") << QByteArray("a\r\nb");
    QTest::newRow("empty lines kept")
        << u("\n\na\n\n") << QByteArray("UTF-8") << QByteArray("\r\n\r\na\r\n\r\n");
    QTest::newRow("empty") << QString() << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("gb18030 locale")
        << u("歌\n") << QByteArray("GB18030") << QByteArray("\xB8\xE8\r\n");
    QTest::newRow("big5 locale") << u("歌\n") << QByteArray("BIG5") << QByteArray("\xBA\x71\r\n");
}

void TestTextSaving::writesBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("out.txt"));
    QCOMPARE(tunovo::saveTextFile(QFile::encodeName(path), text, { encoding }).error, QString());
    QCOMPARE(readAll(path), expected);
}

void TestTextSaving::refusesCharactersTheEncodingCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("character");

    QTest::newRow("simplified in big5")
        << u("頭髮\n头发\n") << QByteArray("BIG5") << u("\"头\" (U+5934)");
    QTest::newRow("chinese in latin-1")
        << u("café 歌") << QByteArray("ISO-8859-1") << u("\"歌\" (U+6B4C)");
    QTest::newRow("beyond 16 bits") << u("a𠀀") << QByteArray("BIG5") << u("\"𠀀\" (U+20000)");
}

void TestTextSaving::refusesCharactersTheEncodingCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, character);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("out.txt"));
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    const QString error = tunovo::saveTextFile(QFile::encodeName(path), text, { encoding }).error;
    QCOMPARE(error,
             u("Cannot save file \"%1\". The character %2 cannot be written in the "
               "encoding %3")
                 .arg(path, character, QString::fromLatin1(encoding)));
    // Nothing becomes "?" behind the user's back: the old file stays as it was.
    QCOMPARE(readAll(path), QByteArray("kept"));
}

void TestTextSaving::takesTheCLocaleForUtf8()
{
    const QByteArray saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const QByteArray inC = tunovo::systemEncodingName();
    std::setlocale(LC_ALL, "C.UTF-8");
    const QByteArray inCUtf8 = tunovo::systemEncodingName();
    std::setlocale(LC_ALL, saved.constData());

    QCOMPARE(inC, QByteArray("UTF-8"));
    QCOMPARE(inCUtf8, QByteArray("UTF-8"));
}

QTEST_GUILESS_MAIN(TestTextSaving)
#include "tst_textsaving.moc"
