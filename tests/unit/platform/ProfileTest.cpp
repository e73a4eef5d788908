/*
 * Tests the profile reader and writer at two levels. Single lines go through parseProfileLine,
 * unquotedProfileValue and foldProfileName, and byte buffers through applyProfileWrites. Whole
 * files go through profileString and its change-detecting cache, and through writeProfileString(s)
 * with their error codes. Reading cases are tables of content, asked section and key, and expected
 * value, with "<def>" as the default. Write cases give the bytes before, a list of writes and the
 * exact bytes after. The fixture rewrites files in place and moves their times back, so changes
 * must be found when inode and size match. Failure tests lower the file size limit or remove write
 * permission, then check the old file is whole and nothing else is left.
 */
#include <Profile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lorvik;

namespace {

class ProfileFile : public ::testing::Test
{
protected:
    QString path(const QString &name = QStringLiteral("p.ini")) const { return m_dir.filePath(name); }

    // Rewrites the file in place: same inode, so only size and times can tell the change.
    void writeInPlace(const QByteArray &bytes, const QString &name = QStringLiteral("p.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray contents(const QString &name = QStringLiteral("p.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Moves the file's times an hour back, as for a file that has lain unchanged for a while.
    void age(const QString &name = QStringLiteral("p.ini")) const
    {
        struct stat st = {};
        const QByteArray native = QFile::encodeName(path(name));
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        // Both the access and the modification time are taken from stat and moved 3600 seconds
        // back. utimensat with flags 0 then sets both on the named file.
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[0].tv_sec -= 3600;
        times[1].tv_sec -= 3600;
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }

    QTemporaryDir m_dir;
};

QByteArray repeat(char c, int n)
{
    return QByteArray(n, c);
}

const QByteArray Zhong("\xD6\xD0"); // 中

} // namespace

TEST_F(ProfileFile, ReadsValuesByTheIniRules)
{
    const struct
    {
        const char *what;
        QByteArray content;
        QByteArray section, key;
        QByteArray expected;
    } cases[] = {
        {"names ignore letter case", "[NUM]\r\nKey=v\r\n", "num", "KEY", "v"},
        {"blanks around asked names", "[s]\r\nk=v\r\n", "  s ", "\tk ", "v"},
        {"blanks inside the brackets", "[ sc\t]\r\nk=v\r\n", "sc", "k", "v"},
        {"header after blanks", "  \t[s]\r\nk=v\r\n", "s", "k", "v"},
        {"text after ] ignored", "[s] trailing\r\nk=v\r\n", "s", "k", "v"},
        {"header holds no key", "[s]k=v\r\n", "s", "k", "<def>"},
        {"header without ]", "[s\r\nk=v\r\n", "s", "k", "v"},
        {"blanks around key and value", "[s]\r\n  num  =  3  \r\n", "s", "num", "3"},
        {"tabs around key and value", "[s]\n\tk\t=\tv\t\n", "s", "k", "v"},
        {"value split at the first =", "[s]\nk = a=b \n", "s", "k", "a=b"},
        {"inner blanks kept", "[s]\nk=a  b\n", "s", "k", "a  b"},
        {"double quotes removed", "[s]\nk=\"  a  \"\n", "s", "k", "  a  "},
        {"single quotes removed", "[s]\nk='b'\n", "s", "k", "b"},
        {"quotes after trimming", "[s]\nk=  \"x\"  \n", "s", "k", "x"},
        {"one pair only", "[s]\nk=\"\"a\"\"\n", "s", "k", "\"a\""},
        {"mixed quotes stay", "[s]\nk=\"a'\n", "s", "k", "\"a'"},
        {"lone quote stays", "[s]\nk=\"\n", "s", "k", "\""},
        {"empty quotes", "[s]\nk=\"\"\n", "s", "k", ""},
        {"comment line", "[s]\n;k=v\n", "s", "k", "<def>"},
        {"indented comment line", "[s]\n  ;k=v\n", "s", "k", "<def>"},
        {"semicolon inside value", "[s]\nk=a;b\n", "s", "k", "a;b"},
        {"hash is ordinary", "[s]\n#k=v\n", "s", "#k", "v"},
        {"line without =", "[s]\nk\n", "s", "k", "<def>"},
        {"key before any section", "k=v\n[s]\n", "s", "k", "<def>"},
        {"empty value is not the default", "[s]\nk=\n", "s", "k", ""},
        {"blank value is empty", "[s]\nk=   \t\n", "s", "k", ""},
        {"missing key", "[s]\nj=v\n", "s", "k", "<def>"},
        {"missing section", "[t]\nk=v\n", "s", "k", "<def>"},
        {"first key wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"repeated section not read", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", "<def>"},
        {"first section wins", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "1"},
        {"key of a later section", "[s]\nk=1\n[t]\nk=2\n", "t", "k", "2"},
        {"lone CR ends lines", "[s]\rk=v\rj=w", "s", "j", "w"},
        {"LF ends lines", "[s]\nk=v\nj=w", "s", "k", "v"},
        {"CRLF ends lines", "[s]\r\nk=v\r\nj=w\r\n", "s", "k", "v"},
        {"mixed line ends", "[s]\r\na=1\rb=2\nc=3\r\n", "s", "b", "2"},
        {"no line end at the end", "[s]\r\nk=last", "s", "k", "last"},
        {"UTF-8 BOM sticks to the first line", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "<def>"},
        {"code page 936 value", "[s]\nk=\xD6\xD0\xCE\xC4\n", "s", "k", "\xD6\xD0\xCE\xC4"},
        {"code page 936 names", "[\xB7\xD6]\n\xC3\xFB=v\n", "\xB7\xD6", "\xC3\xFB", "v"},
        // 0x81 0x41 and 0x81 0x61 are two different characters, not two letter cases
        {"second byte is not a letter", "[s]\n\x81\x41=v\n", "s", "\x81\x61", "<def>"},
        {"letters after a double-byte character fold",
         "[s]\n\x81\x41"
         "Ab=v\n",
         "s",
         "\x81\x41"
         "aB",
         "v"},
    };
    // Each case writes its own file, named after its description, so a value cached for one case
    // can never answer another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeInPlace(c.content, QString::fromLatin1(c.what) + ".ini");
        EXPECT_EQ(profileString(c.section, c.key, "<def>", path(QString::fromLatin1(c.what) + ".ini")),
                  c.expected);
    }
}

// Each line is classed as Blank, Comment, Section, Key or Other, with the name and value as views
// into it.
TEST(ProfileLines, ReadEachLineAsTheReaderAndTheWriterDo)
{
    using Kind = ParsedProfileLine::Kind;
    const struct
    {
        QByteArray line;
        Kind kind;
        QByteArray name;
        QByteArray value;
    } cases[] = {
        {"", Kind::Blank, {}, {}},
        {" \t ", Kind::Blank, {}, {}},
        {"  ;k=v", Kind::Comment, {}, {}},
        {" [ sc\t] trailing", Kind::Section, "sc", {}},
        {"[s", Kind::Section, "s", {}},
        {"[s]k=v", Kind::Section, "s", {}},
        {"\t k \t= \"a=b\" ", Kind::Key, "k", "\"a=b\""},
        {"k=", Kind::Key, "k", ""},
        {"=v", Kind::Key, "", "v"},
        {"#k=v", Kind::Key, "#k", "v"},
        {"just text", Kind::Other, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // "[s]k=v" is a Section whose rest is dropped, and "[s" without ']' is still a Section.
        // "=v" is a Key with an empty name, and a quoted value stays quoted at this level.
        const ParsedProfileLine parsed = parseProfileLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.name.toByteArray(), c.name);
        EXPECT_EQ(parsed.value.toByteArray(), c.value);
    }
    // unquotedProfileValue strips one matching pair of quotes and leaves mismatched ones as they
    // are.
    EXPECT_EQ(unquotedProfileValue("\"  a  \"").toByteArray(), "  a  ");
    EXPECT_EQ(unquotedProfileValue("\"a'").toByteArray(), "\"a'");
}

TEST(ProfileLines, NamesFoldSingleByteLettersOnly)
{
    EXPECT_EQ(foldProfileName(" NUM\t"), "num");
    EXPECT_EQ(foldProfileName("\x81\x41"), "\x81\x41"); // a trail byte in 'A'..'Z' is no letter
    EXPECT_NE(foldProfileName("\x81\x41"), foldProfileName("\x81\x61"));
    EXPECT_EQ(foldProfileName("A\x81\x41"
                              "B"),
              "a\x81\x41"
              "b");
    // \xB7 is a lead byte, so \xD6 is its trail and is not folded, while the single-byte Z after
    // them folds to z.
    EXPECT_EQ(foldProfileName("\xB7\xD6Z"), "\xB7\xD6z");
}

TEST_F(ProfileFile, MissingFileOrFolderGivesTheDefault)
{
    // The default comes back even when it is empty, and a folder or an empty path counts as
    // missing.
    EXPECT_EQ(profileString("0", "num", "0", path("absent.ini")), "0");
    EXPECT_EQ(profileString("0", "num", "", path("absent.ini")), "");
    EXPECT_EQ(profileString("0", "num", "0", m_dir.path()), "0");
    EXPECT_EQ(profileString("0", "num", "0", QString()), "0");
}

TEST_F(ProfileFile, ValuesStopAt299BytesWithoutSplittingACharacter)
{
    const struct
    {
        const char *what;
        QByteArray value;
        QByteArray expected;
    } cases[] = {
        {"299 bytes whole", repeat('a', 299), repeat('a', 299)},
        {"300 bytes lose the last", repeat('a', 299) + 'b', repeat('a', 299)},
        {"double-byte character ending at 299", repeat('a', 297) + Zhong, repeat('a', 297) + Zhong},
        {"double-byte character straddling 299", repeat('a', 298) + Zhong, repeat('a', 298)},
        {"double-byte text", QByteArray(Zhong).repeated(200), QByteArray(Zhong).repeated(149)},
        {"lone lead byte at 299", repeat('a', 298) + "\x81" + "0", repeat('a', 298) + "\x81"},
    };
    // The double-byte text is 400 bytes. 149 characters fill 298 bytes, and the 150th would end at
    // 300, so it is dropped. A lead byte followed by '0' forms no pair, so it is kept alone as
    // byte 299.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeInPlace("[s]\r\nk=" + c.value + "\r\n");
        EXPECT_EQ(profileString("s", "k", "", path()), c.expected);
    }
    // The default comes through the same buffer.
    EXPECT_EQ(profileString("s", "absent", repeat('d', 300), path()), repeat('d', 299));
}

TEST_F(ProfileFile, ChangeBetweenTwoReadsIsSeen)
{
    writeInPlace("[s]\r\nk=1\r\n");
    EXPECT_EQ(profileString("s", "k", "", path()), "1");
    // Same size, same inode, within the same clock tick: only the content tells.
    writeInPlace("[s]\r\nk=2\r\n");
    // Same size and same inode as before; only the content differs.
    EXPECT_EQ(profileString("s", "k", "", path()), "2");
    writeInPlace("[s]\r\nk=three\r\n");
    EXPECT_EQ(profileString("s", "k", "", path()), "three");

    // Replaced by another file (new inode).
    QFile other(path("other.ini"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[s]\r\nk=4\r\n");
    other.close();
    // rename puts a new inode at the same path, which the reader must also notice.
    ASSERT_EQ(
        ::rename(QFile::encodeName(path("other.ini")).constData(), QFile::encodeName(path()).constData()), 0);
    EXPECT_EQ(profileString("s", "k", "", path()), "4");

    // A file that has lain unchanged and is then rewritten in place to the same size.
    age();
    // After age the file's time is an hour old. The first read still gives 4; the same-size
    // rewrite after it must then be seen.
    EXPECT_EQ(profileString("s", "k", "", path()), "4");
    writeInPlace("[s]\r\nk=5\r\n");
    EXPECT_EQ(profileString("s", "k", "", path()), "5");

    ASSERT_TRUE(QFile::remove(path()));
    // Once the file is removed, reads fall back to the default.
    EXPECT_EQ(profileString("s", "k", "gone", path()), "gone");
}

TEST_F(ProfileFile, ManyReadsOfAnUnchangedFileReadAndParseItOnce)
{
    QByteArray content = "[1]\r\nnum=2000\r\n";
    for (int i = 0; i < 2000; ++i)
        content += QByteArray::number(i) + "=0,name" + QByteArray::number(i) + ",x\r\n";
    writeInPlace(content);
    // Backdating the times makes the file clearly unchanged, so the 2000 reads below must share
    // one file read and one parse.
    age();

    const ProfileReadCounts before = profileReadCounts();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(profileString("1", QByteArray::number(i), "", path()),
                  "0,name" + QByteArray::number(i) + ",x");
    const ProfileReadCounts after = profileReadCounts();
    EXPECT_EQ(after.parses - before.parses, 1u);
    EXPECT_EQ(after.fileReads - before.fileReads, 1u);
}

// Rules shown by these cases: new lines end in CRLF and existing lines keep their own ends. A last
// line without an end gets CRLF. A new key goes after the last key line of the first matching
// section, or after its header if it has none. A missing section is added at the end. An existing
// key keeps its spelling but loses its blanks.
TEST(ProfileWrites, ProduceTheExpectedBytes)
{
    const struct
    {
        const char *what;
        QByteArray before;
        std::vector<ProfileWrite> writes;
        QByteArray after;
    } cases[] = {
        {"new file", "", {{"sc", "num", "2"}}, "[sc]\r\nnum=2\r\n"},
        {"new section at the end, no blank line",
         "[a]\r\nx=1\r\n",
         {{"b", "k", "v"}},
         "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"last line gets a line end", "[a]\nx=1", {{"b", "k", "v"}}, "[a]\nx=1\r\n[b]\r\nk=v\r\n"},
        {"last line gets one even when nothing is added there",
         "[a]\nx=1\n[b]\ny=2",
         {{"a", "x", "9"}},
         "[a]\nx=9\n[b]\ny=2\r\n"},
        {"new key after the last key line",
         "[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\ny=2\r\n",
         {{"a", "k", "v"}},
         "[a]\r\nx=1\r\nk=v\r\n; note\r\n\r\n[b]\r\ny=2\r\n"},
        {"new keys in the order written",
         "[a]\r\nx=1\r\n",
         {{"a", "k1", "1"}, {"a", "k2", "2"}},
         "[a]\r\nx=1\r\nk1=1\r\nk2=2\r\n"},
        {"new key in a section without keys",
         "[a]\r\n; c\r\n[b]\r\n",
         {{"a", "k", "v"}},
         "[a]\r\nk=v\r\n; c\r\n[b]\r\n"},
        {"header as last line without line end", "[a]", {{"a", "k", "v"}}, "[a]\r\nk=v\r\n"},
        {"existing key keeps its spelling and the header",
         "[Sc]\r\n  Num = 3 \r\n",
         {{"sc", "NUM", "5"}},
         "[Sc]\r\nNum=5\r\n"},
        {"existing key keeps its line end", "[a]\nk=1\nj=2\n", {{"a", "k", "9"}}, "[a]\nk=9\nj=2\n"},
        {"first of duplicate keys", "[a]\nk=1\nk=2\n", {{"a", "k", "9"}}, "[a]\nk=9\nk=2\n"},
        {"first of repeated sections",
         "[a]\nx=1\n[b]\n[a]\nk=2\n",
         {{"a", "k", "9"}},
         "[a]\nx=1\nk=9\r\n[b]\n[a]\nk=2\n"},
        {"everything else untouched",
         "junk\r\nk=before\n[a]\r;c\rnot a key\n\n[z]\r\nq = 1\r\n",
         {{"a", "n", "v"}},
         "junk\r\nk=before\n[a]\rn=v\r\n;c\rnot a key\n\n[z]\r\nq = 1\r\n"},
        {"value written exactly", "", {{"s", "k", "  \"x\"  "}}, "[s]\r\nk=  \"x\"  \r\n"},
        {"names lose surrounding blanks", "", {{" s\t", " k ", "v"}}, "[s]\r\nk=v\r\n"},
        {"empty value", "[s]\r\nk=1\r\n", {{"s", "k", ""}}, "[s]\r\nk=\r\n"},
        {"code page 936 value", "", {{"sc", "0", "\xD6\xD0"}}, "[sc]\r\n0=\xD6\xD0\r\n"},
        {"favourites at close",
         "[sc]\r\nnum=1\r\n0=old\r\n[opt]\r\nv=1\r\n",
         {{"sc", "num", "2"}, {"sc", "0", "a"}, {"sc", "1", "b"}, {"opt", "v", "0"}},
         "[sc]\r\nnum=2\r\n0=a\r\n1=b\r\n[opt]\r\nv=0\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The expected bytes are wrapped in an optional, so a refused write (nullopt) fails the
        // comparison.
        EXPECT_EQ(applyProfileWrites(c.before, c.writes), std::optional<QByteArray>(c.after));
        // Together or one by one, the result is the same.
        QByteArray oneByOne = c.before;
        for (const ProfileWrite &w : c.writes)
            oneByOne = *applyProfileWrites(oneByOne, {w});
        EXPECT_EQ(oneByOne, c.after);
    }
}

TEST(ProfileWrites, RefuseWhatCannotBeStoredOnALine)
{
    // Refused: line breaks or NUL in a value, a section name with ']' or empty, and a key that is
    // blank, holds '=', or starts with ';' or '['. The last entry shows that one bad write refuses
    // the whole batch.
    const std::vector<ProfileWrite> bad[] = {
        {{"s", "k", "a\r\nb=c"}},
        {{"s", "k", "a\nb"}},
        {{"s", "k", QByteArray("a\0b", 3)}},
        {{"s]", "k", "v"}},
        {{"", "k", "v"}},
        {{"s", "  ", "v"}},
        {{"s", "k=x", "v"}},
        {{"s", ";k", "v"}},
        {{"s", "[k", "v"}},
        {{"s", "ok", "v"}, {"s\n", "k", "v"}},
    };
    for (const auto &writes : bad)
        EXPECT_EQ(applyProfileWrites("[s]\r\nk=1\r\n", writes), std::nullopt);
}

TEST_F(ProfileFile, WrittenValuesReadBackAtOnce)
{
    // Writing to a missing file creates it. The empty value is stored as "num=" and read back as
    // empty, not as the default.
    ASSERT_TRUE(writeProfileString("sc", "num", "", path()));
    EXPECT_EQ(contents(), "[sc]\r\nnum=\r\n");
    EXPECT_EQ(profileString("sc", "num", "0", path()), "");
    ASSERT_TRUE(writeProfileStrings(path(), {{"sc", "num", "2"}, {"sc", "0", "\xC8\xCB\xC3\xF1"}}));
    EXPECT_EQ(profileString("sc", "num", "0", path()), "2");
    EXPECT_EQ(profileString("sc", "0", "", path()), "\xC8\xCB\xC3\xF1");
    ASSERT_TRUE(writeProfileString("sc", "num", "3", path()));
    EXPECT_EQ(profileString("sc", "num", "0", path()), "3");
    // Only p.ini is left in the folder after three writes, with no temporary or backup file beside
    // it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"p.ini"}));
}

TEST_F(ProfileFile, RefusedWriteLeavesTheFileAsItWas)
{
    writeInPlace("[s]\nk=1\n");
    EXPECT_FALSE(writeProfileString("s", "k", "a\nb", path()));
    // A WriteResult is false on failure and carries an errno value: EINVAL for content that cannot
    // be stored, ENOENT for a missing folder.
    EXPECT_EQ(writeProfileString("s", "k", "a\nb", path()).error, EINVAL);
    EXPECT_EQ(contents(), "[s]\nk=1\n");
    EXPECT_FALSE(writeProfileString("s", "k", "v", m_dir.filePath("no/such/folder/p.ini")));
    EXPECT_EQ(writeProfileString("s", "k", "v", m_dir.filePath("no/such/folder/p.ini")).error, ENOENT);
}

TEST_F(ProfileFile, FailedWriteKeepsTheOldFileWhole)
{
    const QByteArray old = "[s]\r\nk=old\r\n";
    writeInPlace(old);

    // A disk that fills up half way: the file size limit stops the write of the new content.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The old content is 12 bytes, but the new one is "[s]\r\nk=" plus 100 bytes plus CRLF, 109
    // bytes, so only the new write crosses 16.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult written = writeProfileString("s", "k", repeat('x', 100), path());
    // The limit goes back right after the call, so the checks below and later tests write without
    // it.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error, EFBIG) << written.reason().toStdString();
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(profileString("s", "k", "", path()), "old");
    // QDir::Hidden is included so a leftover dot-named file would show up too.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"p.ini"}));

    // A folder the program may not write into (root may write anywhere, so only for others).
    if (::geteuid() != 0) {
        // p.ini itself stays writable, but no new entry can be made in the folder. The expected
        // EACCES shows the write needs such an entry.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const WriteResult refused = writeProfileString("s", "k", "new", path());
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error, EACCES) << refused.reason().toStdString();
        // Write permission comes back so the old content can be checked and QTemporaryDir can
        // remove the folder.
        QFile::setPermissions(m_dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(contents(), old);
    }
}

// The settings hold the reader's favourites: a new file is the user's alone, whatever the mask lets
// others read; a file the user opened up keeps its permissions.
TEST_F(ProfileFile, ANewFileIsTheUsersAloneAndAnOldOneKeepsItsPermissions)
{
    // A umask of 022 would allow 0644, yet the new file must be 0600. The old mask is kept to be
    // restored at the end.
    const mode_t mask = ::umask(022);
    const auto modeOf = [](const QString &file) {
        struct stat st = {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_TRUE(writeProfileString("sc", "num", "1", path()));
    EXPECT_EQ(modeOf(path()), mode_t(0600));
    // After the owner opens the file to 0644, the next write must keep that mode and still change
    // the content.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    EXPECT_TRUE(writeProfileString("sc", "num", "2", path()));
    EXPECT_EQ(modeOf(path()), mode_t(0644));
    EXPECT_EQ(contents(), "[sc]\r\nnum=2\r\n");
    ::umask(mask);
}
