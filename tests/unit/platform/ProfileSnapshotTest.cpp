/*
 * Checks a ProfileSnapshot built straight from a path. Its values must equal profileString's for
 * the same section and key. It must keep the content it was built from, even when the file is
 * rewritten to the same size within the same clock tick. Building one must cost one file read and
 * one parse, however many lookups follow. The fixture rewrites p.ini in place by truncating it, so
 * the file keeps its inode.
 */
#include <Profile.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace lorvik;

namespace {

class ProfileSnapshotFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("p.ini")); }
    // Rewrites the file in place, within the clock tick of the last write as often as not.
    void writeInPlace(const QByteArray &bytes) const
    {
        QFile f(path());
        // Opening with Truncate rewrites the existing file instead of replacing it, so size, inode
        // and often the time stay the same.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(ProfileSnapshotFile, GivesWhatProfileStringGives)
{
    writeInPlace("[S]\r\nk=1\r\nK=2\r\nq='quoted'\r\nlong=" + QByteArray(300, 'a') +
                 "\r\nempty=\r\n[s]\r\nk=3\r\n");
    const ProfileSnapshot snapshot(path());
    // The asks cover case and blank folding (" S "/"K"), quotes, a 300-byte value cut by the
    // reader, an empty value, an absent key or section, and empty names.
    const struct
    {
        QByteArray section;
        QByteArray key;
    } asks[] = {{"s", "k"},     {" S ", "K"},    {"s", "q"},      {"s", "long"},
                {"s", "empty"}, {"s", "absent"}, {"absent", "k"}, {"", ""}};
    for (const auto &ask : asks)
        EXPECT_EQ(snapshot.value(ask.section, ask.key, "<default>"),
                  profileString(ask.section, ask.key, "<default>", path()))
            << ask.section.constData() << "/" << ask.key.constData();
}

TEST_F(ProfileSnapshotFile, KeepsTheValuesOfTheMomentItWasTaken)
{
    writeInPlace("[s]\r\nk=1\r\n");
    const ProfileSnapshot before(path());
    // Same size, same inode, most likely the same clock tick: only the content tells.
    writeInPlace("[s]\r\nk=2\r\n");
    EXPECT_EQ(before.value("s", "k", ""), "1");
    EXPECT_EQ(profileString("s", "k", "", path()), "2");
    EXPECT_EQ(ProfileSnapshot(path()).value("s", "k", ""), "2");

    ASSERT_TRUE(QFile::remove(path()));
    // A snapshot of a missing file keeps giving the default, even once the file exists again.
    const ProfileSnapshot none(path());
    EXPECT_EQ(none.value("s", "k", "gone"), "gone");
    writeInPlace("[s]\r\nk=3\r\n");
    EXPECT_EQ(none.value("s", "k", "gone"), "gone");
    EXPECT_EQ(before.value("s", "k", ""), "1");
}

TEST_F(ProfileSnapshotFile, AFileJustWrittenIsReadOnceForAllItsValues)
{
    QByteArray content = "[1]\r\n";
    for (int i = 0; i < 2000; ++i)
        content += QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    writeInPlace(content);

    // The counters run across calls, so only their differences count. The file was just written,
    // so its time cannot show it unchanged, yet 2000 lookups still cost one read and one parse.
    const ProfileReadCounts before = profileReadCounts();
    const ProfileSnapshot snapshot(path());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(snapshot.value("1", QByteArray::number(i), ""), "v" + QByteArray::number(i));
    const ProfileReadCounts after = profileReadCounts();
    EXPECT_EQ(after.fileReads - before.fileReads, 1u);
    EXPECT_EQ(after.parses - before.parses, 1u);
}

} // namespace
