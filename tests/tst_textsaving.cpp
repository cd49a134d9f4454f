/*
 * Checks tunovo's saving code under Qt Test: saveTextFile's output bytes, and StagedFile's stage,
 * replace and createIfFree. The cases cover line ends and encodings, characters an encoding cannot
 * hold, full disks, FIFOs and device nodes, links, permissions, ACLs and user attributes, 255-byte
 * names, unwritable folders, and error text in a locale's encoding. Each _data slot adds rows that
 * the slot of the same name reads with QFETCH. Cases that need root, a tmpfs, ACL support or
 * localedef end in QSKIP when that is missing. Error messages are compared whole, so any change to
 * the library's wording must also be made here.
 */
#include "text/StagedFile.h"
#include "text/TextSaving.h"

#include "SmallDisk.h"
#include "TestSupport.h"

#include "text/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// QTest runs the private slots in the order they are declared, and gives each one ending in _data
// to the slot of the same name without it.
class TestTextSaving final : public QObject
{
    Q_OBJECT

private slots:
    void writesBytes_data();
    void writesBytes();
    void refusesCharactersTheEncodingCannotHold_data();
    void refusesCharactersTheEncodingCannotHold();
    void takesTheCLocaleForUtf8();
    void keepsTheOldFileOnAFullDisk_data();
    void keepsTheOldFileOnAFullDisk();
    void replacesOnlyRegularFiles_data();
    void replacesOnlyRegularFiles();
    void keepsLinksAndPermissions();
    void replacesTheLinkItselfWhenAsked_data();
    void replacesTheLinkItselfWhenAsked();
    void createsOnlyWhereTheNameIsFree_data();
    void createsOnlyWhereTheNameIsFree();
    void keepsAclAndAttributes();
    void savesUnderNamesOfNameMax_data();
    void savesUnderNamesOfNameMax();
    void explainsAFolderThatCannotBeWritten();
    void describesErrorsInTheLocalesEncoding_data();
    void describesErrorsInTheLocalesEncoding();
};

void TestTextSaving::writesBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("expected");

    // The expected bytes start at once with the first character, so saving writes no byte-order
    // mark, and each "\n" becomes "\r\n".
    QTest::newRow("crlf, no mark") << u("床前\n明月光\n") << QByteArray("UTF-8")
                                   << QByteArray("\xE5\xBA\x8A\xE5\x89\x8D\r\n"
                                                 "\xE6\x98\x8E\xE6\x9C\x88\xE5\x85\x89\r\n");
    // The text ends without "\n", so no line end is added: "a\nb" gives exactly "a\r\nb".
    QTest::newRow("nothing added at the end")
        << u("a\nb") << QByteArray("UTF-8") << QByteArray("a\r\nb");
    // Four "\n" give four "\r\n", so blank lines at the start, middle and end are neither merged
    // nor dropped.
    QTest::newRow("empty lines kept")
        << u("\n\na\n\n") << QByteArray("UTF-8") << QByteArray("\r\n\r\na\r\n\r\n");
    QTest::newRow("empty") << QString() << QByteArray("UTF-8") << QByteArray();
    // The encoding is named in the options and not taken from the process locale, so these rows do
    // not need the locale installed.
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
    // Comparing the message with an empty QString rather than checking ok() makes a failing row
    // print the library's own message.
    QCOMPARE(tunovo::saveTextFile(QFile::encodeName(path), text, { encoding }).error().message(),
             QString());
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
    // U+20000 is a surrogate pair in QString, and the message must name it as one character with
    // its full code point, not as two halves.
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
    // The old content "kept" lets the test tell an untouched file from one that was truncated or
    // replaced.
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    const tunovo::Error error =
        tunovo::saveTextFile(QFile::encodeName(path), text, { encoding }).error();
    QCOMPARE(error.kind, tunovo::ErrorKind::CannotEncode);
    QCOMPARE(error.message(),
             u("Cannot save file \"%1\". The character %2 cannot be written in the "
               "encoding %3")
                 .arg(path, character, QString::fromLatin1(encoding)));
    // Nothing becomes "?" behind the user's back: the old file stays as it was.
    QCOMPARE(readAll(path), QByteArray("kept"));
}

void TestTextSaving::takesTheCLocaleForUtf8()
{
    // setlocale may overwrite the string it returns on the next call, so the current locale is
    // copied before it is changed.
    const QByteArray saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const QByteArray inC = tunovo::systemEncodingName();
    std::setlocale(LC_ALL, "C.UTF-8");
    const QByteArray inCUtf8 = tunovo::systemEncodingName();
    // The locale is put back before the comparisons, because a failing QCOMPARE returns at once
    // and would leave the process in "C.UTF-8" for later tests.
    std::setlocale(LC_ALL, saved.constData());

    QCOMPARE(inC, QByteArray("UTF-8"));
    QCOMPARE(inCUtf8, QByteArray("UTF-8"));
}

void TestTextSaving::keepsTheOldFileOnAFullDisk_data()
{
    QTest::addColumn<qsizetype>("free");
    QTest::addColumn<qsizetype>("textSize");

    QTest::newRow("full, small text") << qsizetype(0) << qsizetype(100);
    // 10,200 bytes of "a" in UTF-8 exceed the 8,192 free bytes, so part of the text is written
    // before the disk fills and the failure comes in the middle of the write.
    QTest::newRow("8 KiB free, 10,200 bytes") << qsizetype(8192) << qsizetype(10200);
    QTest::newRow("full, text beyond the buffers") << qsizetype(0) << qsizetype(40000);
}

// The old file must stay whole and the failure be told, with the file and the system's reason.
void TestTextSaving::keepsTheOldFileOnAFullDisk()
{
    QFETCH(qsizetype, free);
    QFETCH(qsizetype, textSize);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after dir, so C++ destroys it before dir removes the folder it sits on.
    const SmallDisk disk(dir.path());
    if (!disk.isMounted())
        QSKIP("mounting a tmpfs needs root (as the test runs in CI)");
    const QString keep = dir.filePath(u("keep.txt"));
    QVERIFY(writeBytes(keep, "old text\r\n"));
    // The test goes on only if fillDisk reports exactly the requested free space, since the rows
    // rely on that amount.
    QCOMPARE(fillDisk(dir.filePath(u("filler")), free), qint64(free));

    const tunovo::Result<void> saved = tunovo::saveTextFile(
        QFile::encodeName(keep), QString(textSize, QLatin1Char('a')), { "UTF-8" });
    QCOMPARE(saved.error().kind, tunovo::ErrorKind::CannotWrite);
    // The reason is the system's text for the write error, so this comparison holds only under a
    // locale giving that English wording.
    QCOMPARE(saved.error().message(),
             u("Cannot write file \"%1\". No space left on device").arg(keep));
    QCOMPARE(readAll(keep), QByteArray("old text\r\n"));
    // Only the filler and the old file remain: the temporary written beside keep.txt was removed
    // after the failed write.
    QCOMPARE(entries(dir.path()), (QStringList { u("filler"), u("keep.txt") }));
}

void TestTextSaving::replacesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("fifo") << u("fifo");
    QTest::newRow("character device") << u("device");
}

// Replacing a device node or a FIFO by a regular file would break whatever used it.
void TestTextSaving::replacesOnlyRegularFiles()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray node = QFile::encodeName(dir.filePath(u("node")));
    if (kind == u("fifo")) {
        // A FIFO needs no privilege, so this row never skips; a character device needs mknod
        // rights and skips without them.
        QCOMPARE(::mkfifo(node.constData(), 0600), 0);
    } else if (::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        QSKIP("making a device node needs root (as the test runs in CI)");
    }

    const tunovo::Result<void> saved = tunovo::saveTextFile(node, u("text\n"), { "UTF-8" });
    QCOMPARE(saved.error().kind, tunovo::ErrorKind::NotReplaceable);
    QCOMPARE(saved.error().message(),
             u("Cannot create file \"%1\". It is not a regular file, and only regular "
               "files are replaced")
                 .arg(QString::fromUtf8(node)));
    struct stat status
    { };
    // lstat looks at the name itself, so it would see a regular file that had replaced the node.
    QCOMPARE(::lstat(node.constData(), &status), 0);
    QVERIFY(kind == u("fifo") ? S_ISFIFO(status.st_mode) : S_ISCHR(status.st_mode));
    // No temporary is left beside the node after the refusal.
    QCOMPARE(entries(dir.path()), QStringList { u("node") });
}

void TestTextSaving::keepsLinksAndPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(u("target.txt"));
    const QString link = dir.filePath(u("link.txt"));
    QVERIFY(writeBytes(target, "old"));
    // Owner read/write plus group read is the 0640 checked after the save.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, link));

    // Saving through link.txt must write target.txt and leave the link in place, and "new\n"
    // arrives as "new\r\n".
    QVERIFY(tunovo::saveTextFile(QFile::encodeName(link), u("new\n"), { "UTF-8" }).ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), QByteArray("new\r\n"));
    struct stat status
    { };
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    // Masking with 07777 compares the permission bits together with setuid, setgid and sticky, and
    // ignores the file type bits.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(dir.path()), (QStringList { u("link.txt"), u("target.txt") }));
}

void TestTextSaving::replacesTheLinkItselfWhenAsked_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<tunovo::SyncPolicy>("sync");

    QTest::newRow("link to a file, synced now") << false << tunovo::SyncPolicy::Now;
    QTest::newRow("dangling link, synced now") << true << tunovo::SyncPolicy::Now;
    QTest::newRow("link to a file, batched") << false << tunovo::SyncPolicy::Batched;
    QTest::newRow("dangling link, batched") << true << tunovo::SyncPolicy::Batched;
}

// A staged file replaces a link itself (the batch command's -f): the link gives way to the file,
// and what it pointed to is not touched nor made.
void TestTextSaving::replacesTheLinkItselfWhenAsked()
{
    QFETCH(bool, dangling);
    QFETCH(tunovo::SyncPolicy, sync);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(u("target.txt"));
    const QString link = dir.filePath(u("link.txt"));
    if (!dangling)
        QVERIFY(writeBytes(target, "old"));
    QVERIFY(QFile::link(target, link));

    tunovo::Result<tunovo::StagedFile> staged =
        tunovo::StagedFile::stage(QFile::encodeName(link), "new");
    QCOMPARE(staged.error().message(), QString());
    QCOMPARE(entries(dir.path()).size(), dangling ? 1 : 2); // nothing named before the commit
    // The Result is dereferenced with ->, and the sync policy each row names is passed on to
    // replace.
    QCOMPARE(staged->replace(sync).error().message(), QString());
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readAll(link), QByteArray("new"));
    // A dangling link must not bring its target into being, and an existing target keeps "old".
    QCOMPARE(QFile::exists(target), !dangling);
    if (!dangling)
        QCOMPARE(readAll(target), QByteArray("old"));
}

void TestTextSaving::createsOnlyWhereTheNameIsFree_data()
{
    QTest::addColumn<QString>("inTheWay");

    QTest::newRow("free") << QString();
    QTest::newRow("a file") << u("file");
    QTest::newRow("a dangling link") << u("dangling");
}

// A new output never takes a name something else has, not even a link leading nowhere; then the
// staged file goes, and nothing is left of it.
void TestTextSaving::createsOnlyWhereTheNameIsFree()
{
    QFETCH(QString, inTheWay);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u("out.txt"));
    if (inTheWay == u("file"))
        QVERIFY(writeBytes(path, "old"));
    else if (inTheWay == u("dangling"))
        QVERIFY(QFile::link(dir.filePath(u("nowhere")), path));

    tunovo::Result<tunovo::StagedFile> staged =
        tunovo::StagedFile::stage(QFile::encodeName(path), "new");
    QCOMPARE(staged.error().message(), QString());
    // createIfFree gives true only when it took the name; in the other rows it gives false without
    // an error.
    const tunovo::Result<bool> created = staged->createIfFree();
    QCOMPARE(created.error().message(), QString());
    QCOMPARE(created.value(), inTheWay.isEmpty());
    // Only out.txt is listed, so a refused create leaves no staged data behind, and the dangling
    // link's target "nowhere" is not created.
    QCOMPARE(entries(dir.path()), QStringList { u("out.txt") });
    if (inTheWay == u("dangling"))
        QVERIFY(QFileInfo(path).isSymLink());
    else
        QCOMPARE(readAll(path), inTheWay.isEmpty() ? QByteArray("new") : QByteArray("old"));
}

// A replacement keeps what the user set on the old file: a named user's access (an ACL entry,
// which a copy of the mode alone would turn into wider group rights) and a user attribute.
void TestTextSaving::keepsAclAndAttributes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(u("kept.txt")));
    QVERIFY(writeBytes(path, "old"));
    // The mode is set before the ACL is written; the mode's group bits then appear as the ACL
    // mask.
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    // version 2; user::rw- user:4242:rw- group::r-- mask::rw- other::---
    const QByteArray acl = QByteArray::fromHex("02000000"
                                               "01000600ffffffff"
                                               "0200060092100000"
                                               "04000400ffffffff"
                                               "10000600ffffffff"
                                               "20000000ffffffff");
    // Either setxattr failing means the file system cannot hold what the test checks, so the case
    // skips rather than fails.
    if (::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) !=
            0 ||
        ::setxattr(path.constData(), "user.note", "kept", 4, 0) != 0)
        QSKIP("The temporary folder's file system keeps no ACLs or user attributes");
    struct stat before
    { };
    QCOMPARE(::stat(path.constData(), &before), 0);

    QCOMPARE(tunovo::saveTextFile(path, u("new"), { "UTF-8" }).error().message(), QString());
    QCOMPARE(readAll(QString::fromUtf8(path)), QByteArray("new"));
    char value[256];
    // getxattr returns -1 when the attribute is missing; qMax clamps that to 0, so a lost
    // attribute compares as an empty array rather than building a QByteArray from a negative size.
    ssize_t size = ::getxattr(path.constData(), "system.posix_acl_access", value, sizeof value);
    QCOMPARE(QByteArray(value, int(qMax<ssize_t>(size, 0))), acl);
    size = ::getxattr(path.constData(), "user.note", value, sizeof value);
    QCOMPARE(QByteArray(value, int(qMax<ssize_t>(size, 0))), QByteArray("kept"));
    struct stat after
    { };
    QCOMPARE(::stat(path.constData(), &after), 0);
    // A new inode shows the file was replaced, not overwritten in place, so the ACL and attribute
    // checked above must have been copied onto the new file.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
}

void TestTextSaving::savesUnderNamesOfNameMax_data()
{
    QTest::addColumn<bool>("existing");

    QTest::newRow("new file") << false;
    QTest::newRow("replaced file") << true;
}

// A name of 255 bytes is allowed, so the temporary beside it must have a shorter one, or none.
void TestTextSaving::savesUnderNamesOfNameMax()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 251 "n" plus ".txt" is 255 bytes once encodeName turns it into one byte per ASCII character.
    const QString path = dir.filePath(QString(251, QLatin1Char('n')) + u(".txt"));
    if (existing)
        QVERIFY(writeBytes(path, "old"));
    QCOMPARE(tunovo::saveTextFile(QFile::encodeName(path), u("new"), { "UTF-8" }).error().message(),
             QString());
    QCOMPARE(readAll(path), QByteArray("new"));
    // One entry means no temporary is left beside the long name, whether the file was new or
    // replaced.
    QCOMPARE(entries(dir.path()).size(), 1);
}

// The temporary file needs the folder, which a writable file in a read-only folder does not
// show: the message must say so rather than leave the user puzzled by "Permission denied".
void TestTextSaving::explainsAFolderThatCannotBeWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + u("/keep.txt");
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6666)));
    // The child below runs under another user id and must be able to reach the locked folder
    // inside the temporary folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));

    QString error;
    if (::geteuid() != 0) {
        error = tunovo::saveTextFile(QFile::encodeName(target), u("new"), { "UTF-8" })
                    .error()
                    .message();
    } else {
        // Root may write anywhere, so the save runs as nobody in a child process.
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        // Root ignores the folder's permissions, so only a process that has dropped root sees the
        // refusal.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(channel[0]);
            // The group is changed first, since after setuid gives up root the process may no
            // longer call setgid; exit codes 2 and 3 tell a failed identity change from a short
            // write, and _exit skips the parent's exit handlers copied by fork.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const QByteArray message =
                tunovo::saveTextFile(QFile::encodeName(target), u("new"), { "UTF-8" })
                    .error()
                    .message()
                    .toUtf8();
            const bool written =
                ::write(channel[1], message.constData(), size_t(message.size())) == message.size();
            ::_exit(written ? 0 : 3);
        }
        ::close(channel[1]);
        // The parent closes its copy of the write end, so read returns 0 once the child exits
        // instead of blocking forever.
        QByteArray message;
        char buffer[512];
        for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, count);
        ::close(channel[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Anything other than a normal exit with 0 means the message read from the pipe cannot be
        // trusted for the comparison.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        error = QString::fromUtf8(message);
    }
    // Permissions are given back before the comparisons, because a failing QCOMPARE returns at
    // once and the locked folder would stay unwritable when QTemporaryDir removes the tree.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7700));
    QCOMPARE(error,
             u("Cannot create file \"%1\". The folder \"%2\" cannot be written to (Permission "
               "denied), and saving needs to create a temporary file there")
                 .arg(target, folder));
    QCOMPARE(readAll(target), QByteArray("old"));
}

void TestTextSaving::describesErrorsInTheLocalesEncoding_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("charmap");
    QTest::addColumn<QString>("expected");

    QTest::newRow("big5") << u("zh_TW") << u("BIG5") << u("沒有此一檔案或目錄");
    QTest::newRow("gb18030") << u("zh_CN") << u("GB18030") << u("没有那个文件或目录");
    // zh_CN appears with both GB18030 and UTF-8 and expects the same text, so systemErrorText must
    // decode the system's bytes by the locale's charmap and not assume UTF-8.
    QTest::newRow("utf-8") << u("zh_CN") << u("UTF-8") << u("没有那个文件或目录");
}

// The system describes errors in the locale's own encoding, which is not always UTF-8.
void TestTextSaving::describesErrorsInTheLocalesEncoding()
{
    QFETCH(QString, locale);
    QFETCH(QString, charmap);
    QFETCH(QString, expected);

    if (localedefProgram().isEmpty())
        QSKIP("localedef (Debian package locales) is needed; scripts/install-deps.sh installs it");
    QString reason;
    // The lambda fills reason by reference, and underMadeLocale must report success before reason
    // is compared.
    QVERIFY(
        underMadeLocale(locale, charmap, [&reason] { reason = tunovo::systemErrorText(ENOENT); }));
    QCOMPARE(reason, expected);
}

// QTEST_GUILESS_MAIN builds main on a QCoreApplication, and the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTextSaving)
#include "tst_textsaving.moc"
