/*
 * Checks that profileSectionEntries lists a section's keys and values exactly as profileString
 * reads them one by one, in file order, and that ProfileSnapshot::read answers the same questions
 * from what the file held when it was taken. Each test writes bytes to p.ini in its own temporary
 * folder through the fixture. It then compares the listing with single-key reads, with the file
 * after writeProfileString, or with an absent path. The cases cover name folding, the first key
 * and the first section winning, quote removal, the reader's value length limit, missing files and
 * folders, and a section of thirty thousand keys.
 */
#include <Profile.h>

#include <Files.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace lorvik;

namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// Each test gets a fresh temporary folder, so p.ini is absent until write is called and is removed
// with the folder afterwards.
class ProfileSection : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("p.ini")); }

    // ASSERT_TRUE in a void helper returns only from write itself, so the test goes on after a
    // failed write; gtest still records the failure.
    void write(const QByteArray &bytes) const { ASSERT_TRUE(lorvik::test::writeAll(path(), bytes)); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ProfileSection, GivesEveryKeyAsTheReaderSeesItInFileOrder)
{
    write("k=before any section\r\n"
          "[zoom]\r\n"
          "; a comment\r\n"
          "b.cn=150\r\n"
          "  A.CN  =  90  \n"
          "quoted=\"  spaced  \"\r"
          "no equals sign\r\n"
          "\r\n"
          "b.cn=200\r\n" // a repeated key: the first counts
          "empty=\r\n"
          "[other]\r\n"
          "x=1\r\n"
          "[ ZOOM ]\r\n" // a repeated section is not read
          "late=1\r\n");

    // Left out: the line before any header, the comment, the line without '=', the blank line, the
    // second b.cn, everything under [other] and all of the repeated [ ZOOM ]. The key A.CN comes
    // back trimmed and folded as a.cn.
    const Entries entries = profileSectionEntries("zoom", path());

    EXPECT_EQ(entries, (Entries{{"b.cn", "150"}, {"a.cn", "90"}, {"quoted", "  spaced  "}, {"empty", ""}}));
    // Every listed pair must also be what a single-key read of the same name gives, so the listing
    // and profileString stay in step.
    for (const auto &[key, value] : entries)
        EXPECT_EQ(profileString("zoom", key, "<default>", path()), value) << key.constData();
    // The asked section name is trimmed and folded before matching, so "  Other " finds [other].
    EXPECT_EQ(profileSectionEntries("  Other ", path()), (Entries{{"x", "1"}}));
}

TEST_F(ProfileSection, ValuesAreCutAsAReadCutsThem)
{
    const QByteArray zhong("\xD6\xD0"); // 中 in code page 936
    // 298 bytes of 'a' plus a two-byte character would end at byte 300. The reader keeps at most
    // 299 bytes and does not split the character, so 298 bytes remain.
    write("[s]\r\nlong=" + QByteArray(298, 'a') + zhong + "\r\n");

    const Entries entries = profileSectionEntries("s", path());

    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, QByteArray(298, 'a'));
    // The listing must give the same cut value as a single-key read.
    EXPECT_EQ(entries[0].second, profileString("s", "long", "", path()));
}

TEST_F(ProfileSection, NothingForAMissingFileOrSection)
{
    EXPECT_TRUE(profileSectionEntries("s", path()).empty());
    EXPECT_TRUE(profileSectionEntries("s", QString()).empty());
    // A folder in place of the file gives an empty list, as a missing file does.
    EXPECT_TRUE(profileSectionEntries("s", m_dir.path()).empty()); // a folder
    write("[t]\r\nk=v\r\n[s]\r\n");
    // Here [s] exists but is the last line and has no keys, so an existing but empty section also
    // lists nothing.
    EXPECT_TRUE(profileSectionEntries("s", path()).empty());
    EXPECT_TRUE(profileSectionEntries("u", path()).empty());
}

TEST_F(ProfileSection, FollowsTheFileWhenItChanges)
{
    write("[s]\r\nk=1\r\n");
    EXPECT_EQ(profileSectionEntries("s", path()), (Entries{{"k", "1"}}));
    // The second listing must show j after k. A listing kept from the first read would fail here.
    ASSERT_TRUE(writeProfileString("s", "j", "2", path()));
    EXPECT_EQ(profileSectionEntries("s", path()), (Entries{{"k", "1"}, {"j", "2"}}));
}

TEST_F(ProfileSection, ThousandsOfKeysInOneRead)
{
    QByteArray content = "[zoom]\r\n";
    for (int i = 0; i < 30000; ++i)
        content += "site" + QByteArray::number(i) + ".example=" + QByteArray::number(25 + i % 476) + "\r\n";
    write(content);

    const Entries entries = profileSectionEntries("zoom", path());

    ASSERT_EQ(entries.size(), 30000u);
    EXPECT_EQ(entries.front(), (std::pair<QByteArray, QByteArray>{"site0.example", "25"}));
    EXPECT_EQ(entries.back(),
              (std::pair<QByteArray, QByteArray>{"site29999.example", QByteArray::number(25 + 29999 % 476)}));
}

// A snapshot answers as the reader did when it was taken: every value and section the same, cut the
// same, defaults for what is absent, and nothing of what the file became afterwards.
TEST_F(ProfileSection, ASnapshotAnswersAsTheReaderDidWhenItWasTaken)
{
    const QByteArray zhong("\xD6\xD0"); // 中 in code page 936
    write("k=before any section\r\n"
          "[zoom]\r\n"
          "b.cn=150\r\n"
          "  A.CN  =  90  \n"
          "quoted=\"  spaced  \"\r"
          "empty=\r\n"
          "[s]\r\nlong=" + QByteArray(298, 'a') + zhong + "\r\n");
    // The snapshot is taken once, before every comparison and before the write further down.
    const ProfileSnapshot snapshot = ProfileSnapshot::read(path());

    // " ZOOM " checks that the snapshot trims and folds section names as the reader does. "absent"
    // checks the empty answer.
    const QList<QByteArray> sections{"zoom", " ZOOM ", "s", "absent"};
    for (const QByteArray &section : sections) {
        SCOPED_TRACE(section.constData());
        EXPECT_EQ(snapshot.entries(section), profileSectionEntries(section, path()));
        // "none" is in no section, so each section also checks that the default comes through
        // unchanged.
        for (const char *key : {"b.cn", "a.cn", "quoted", "empty", "long", "none"})
            EXPECT_EQ(snapshot.value(section, key, "<default>"), profileString(section, key, "<default>", path()))
                << key;
    }

    // After this write the old snapshot still holds 150, while a freshly read snapshot sees 300.
    ASSERT_TRUE(writeProfileString("zoom", "b.cn", "300", path()));
    EXPECT_EQ(snapshot.value("zoom", "b.cn", {}), "150");
    EXPECT_EQ(ProfileSnapshot::read(path()).value("zoom", "b.cn", {}), "300");

    // A missing file, an empty path and a folder each give a snapshot that answers only with
    // defaults and empty lists.
    for (const QString &missing : {m_dir.filePath(QStringLiteral("none.ini")), QString(), m_dir.path()}) {
        const ProfileSnapshot none = ProfileSnapshot::read(missing);
        EXPECT_EQ(none.value("zoom", "b.cn", "<default>"), "<default>");
        EXPECT_TRUE(none.entries("zoom").empty());
    }
}
