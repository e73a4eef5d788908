/*
 * Tests the per-site switch for filtering, which is read from the [adblock] section of config.ini.
 * load turns entries whose value is 0 into sites that are off and drops keys that are not host
 * names. isOn matches a host exactly, ignoring case. After load, setOn records changes, and writes
 * lists only the choices that now differ from what was loaded, as ProfileWrite entries for that
 * section. The last test covers isWholeSiteRule, which picks out the rules that name an entire
 * site.
 */
#include <SiteFilters.h>

#include <QTemporaryDir>

#include <Files.h>

#include <gtest/gtest.h>

using namespace lorvik;

namespace {

// Writes the given bytes as config.ini in dir and opens them as a profile snapshot.
ProfileSnapshot configWith(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    test::writeAll(path, content);
    return ProfileSnapshot(path);
}

} // namespace

// Off where config.ini says "0", on everywhere else; names that are no host are left out.
TEST(SiteFilters, ReadsTheSitesTurnedOff)
{
    QTemporaryDir dir;
    SiteFilters sites;
    // The values are trimmed, so " 0 " counts as off. "bad host" and "../etc" are not hosts and
    // are dropped. x.cn lies in another section and is ignored.
    sites.load(configWith(dir, "[adblock]\r\nnews.example.cn=0\r\nback.example.cn=1\r\n"
                               "bad host=0\r\n../etc=0\r\nweird.example= 0 \r\n[other]\r\nx.cn=0\r\n"));
    EXPECT_FALSE(sites.isOn(QStringLiteral("news.example.cn")));
    EXPECT_FALSE(sites.isOn(QStringLiteral("NEWS.example.CN")));
    EXPECT_FALSE(sites.isOn(QStringLiteral("weird.example")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("back.example.cn")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("x.cn")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("www.news.example.cn"))); // a site is its own host name
    // Loading alone leaves nothing to write.
    EXPECT_TRUE(sites.writes().empty());
}

// A close writes the sites whose choice changed, and nothing for a site switched back and forth.
TEST(SiteFilters, WritesOnlyWhatChanged)
{
    QTemporaryDir dir;
    SiteFilters sites;
    sites.load(configWith(dir, "[adblock]\r\nold.example=0\r\n"));
    sites.setOn(QStringLiteral("new.example"), false);
    sites.setOn(QStringLiteral("old.example"), true);
    sites.setOn(QStringLiteral("both.example"), false);
    sites.setOn(QStringLiteral("both.example"), true);
    sites.setOn(QStringLiteral("not a host"), false);
    const std::vector<ProfileWrite> writes = sites.writes();
    // Only new.example, newly off, and old.example, turned back on, are written. both.example ends
    // where it began, and "not a host" is dropped.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].section, "adblock");
    EXPECT_EQ(writes[0].key, "new.example");
    EXPECT_EQ(writes[0].value, "0");
    EXPECT_EQ(writes[1].key, "old.example");
    EXPECT_EQ(writes[1].value, "1");
}

TEST(SiteFilters, OnlyWholeSiteRulesRefusePages)
{
    struct Case
    {
        const char *rule;
        bool wholeSite;
    };
    // A whole-site rule is "||" plus a host, optionally ending in '^' and options. A path, a
    // pattern after the host, a missing "||" or an exception rule "@@" each make the rule not
    // whole-site.
    const Case cases[] = {
        {"||adnet.example^", true},
        {"||adnet.example^$third-party", true},
        {"||ads.adnet.example", true},
        {"||adnet.example/banner^", false},
        {"||adnet.example^*.js", false},
        {"/ads/banner.", false},
        {"adnet", false},
        {"@@||adnet.example^", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isWholeSiteRule(QString::fromLatin1(c.rule)), c.wholeSite) << c.rule;
}
