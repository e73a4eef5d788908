#include <SiteSwitches.h>
#include <WebAddress.h>

#include <QTemporaryDir>

#include <Files.h>

#include <gtest/gtest.h>

using namespace lorvik;

namespace {

ProfileSnapshot configWith(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    test::writeAll(path, content);
    return ProfileSnapshot(path);
}

} // namespace

// Off where config.ini says "0", on everywhere else; names that are no host are left out.
TEST(SiteSwitches, ReadsTheSitesTurnedOff)
{
    QTemporaryDir dir;
    SiteSwitches sites;
    sites.load(configWith(dir, "[adblock]\r\nnews.example.cn=0\r\nback.example.cn=1\r\n"
                               "bad host=0\r\n../etc=0\r\nweird.example= 0 \r\n[other]\r\nx.cn=0\r\n"));
    EXPECT_FALSE(sites.isOn(QStringLiteral("news.example.cn")));
    EXPECT_FALSE(sites.isOn(QStringLiteral("NEWS.example.CN")));
    EXPECT_FALSE(sites.isOn(QStringLiteral("weird.example")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("back.example.cn")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("x.cn")));
    EXPECT_TRUE(sites.isOn(QStringLiteral("www.news.example.cn"))); // a site is its own host name
    EXPECT_TRUE(sites.writes().empty());
}

// A close writes the sites whose choice changed, and nothing for a site switched back and forth.
TEST(SiteSwitches, WritesOnlyWhatChanged)
{
    QTemporaryDir dir;
    SiteSwitches sites;
    sites.load(configWith(dir, "[adblock]\r\nold.example=0\r\n"));
    sites.setOn(QStringLiteral("new.example"), false);
    sites.setOn(QStringLiteral("old.example"), true);
    sites.setOn(QStringLiteral("both.example"), false);
    sites.setOn(QStringLiteral("both.example"), true);
    sites.setOn(QStringLiteral("not a host"), false);
    const std::vector<ProfileWrite> writes = sites.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].section, "adblock");
    EXPECT_EQ(writes[0].key, "new.example");
    EXPECT_EQ(writes[0].value, "0");
    EXPECT_EQ(writes[1].key, "old.example");
    EXPECT_EQ(writes[1].value, "1");
}

// The switch is kept under one key per site whatever form of the host a page's address gives: the
// ASCII form of an international name, no trailing dot, an IP literal as it is. A host that makes no
// key (the built-in pages have none) is always filtered and never kept.
TEST(SiteSwitches, KeysEachSiteByItsAsciiFormWithoutTrailingDot)
{
    struct Case
    {
        QString host;       // as QUrl::host() gives it
        QByteArray key;     // what config.ini keeps; empty: nothing
        QString sameSite;   // another form of the host that the choice must reach
    };
    const Case cases[] = {
        {QStringLiteral("news.example.cn"), "news.example.cn", QStringLiteral("NEWS.Example.cn")},
        {QStringLiteral("news.example.cn."), "news.example.cn", QStringLiteral("news.example.cn")},
        {QStringLiteral("人民网.中国"), "xn--gmq282eogn.xn--fiqs8s", QStringLiteral("xn--gmq282eogn.xn--fiqs8s")},
        {QStringLiteral("a_b.example.cn"), "a_b.example.cn", QStringLiteral("A_B.example.cn.")},
        {QStringLiteral("::1"), "::1", QStringLiteral("0:0:0:0:0:0:0:1")},
        {QStringLiteral("192.168.0.1"), "192.168.0.1", QStringLiteral("192.168.0.1.")},
        {QString(), "", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        QTemporaryDir dir;
        SiteSwitches sites;
        sites.load(configWith(dir, ""));
        sites.setOn(c.host, false);
        const std::vector<ProfileWrite> writes = sites.writes();
        if (c.key.isEmpty()) {
            EXPECT_TRUE(writes.empty());
            EXPECT_TRUE(sites.isOn(c.host));
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].key, c.key);
        EXPECT_EQ(writes[0].value, "0");
        EXPECT_FALSE(sites.isOn(c.host));
        EXPECT_FALSE(sites.isOn(c.sameSite));

        // What was written reads back as the same choice.
        SiteSwitches again;
        again.load(configWith(dir, "[adblock]\r\n" + c.key + "=0\r\n"));
        EXPECT_FALSE(again.isOn(c.host));
        EXPECT_TRUE(again.writes().empty());
    }
}

// Which addresses are the web's (opened from a new window, offered to another browser) and which the
// filter looks at (WebSocket connections too); the program's own pages and script addresses never.
TEST(WebAddress, WebAndWebSocketAddresses)
{
    struct Case
    {
        const char *address;
        bool web;
        bool filtered;
    };
    const Case cases[] = {
        {"http://news.example.cn/a", true, true},
        {"https://news.example.cn/", true, true},
        {"HTTPS://news.example.cn/", true, true},
        {"ws://chat.example.cn/socket", false, true},
        {"wss://chat.example.cn/socket", false, true},
        {"http:///no-host", false, false},
        {"qrc:/blocked/open?url=http%3A%2F%2Fads.example%2F", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"data:text/html,x", false, false},
        {"about:blank", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        const QUrl address(QString::fromLatin1(c.address));
        EXPECT_EQ(isWebAddress(address), c.web) << c.address;
        EXPECT_EQ(isFilteredAddress(address), c.filtered) << c.address;
    }
}

// What config.ini may hold as a site: host names (underscores as real hosts have them) and IP
// literals; nothing that would be read as another line, section or path.
TEST(WebAddress, SiteKeysReadFromConfig)
{
    struct Case
    {
        QString key;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("news.example.cn"), true},
        {QStringLiteral("a_b.example.cn"), true},
        {QStringLiteral("xn--gmq282eogn.xn--fiqs8s"), true},
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("::1"), true},
        {QStringLiteral("2001:db8::8a2e:370:7334"), true},
        {QString(63, QLatin1Char('a')) + QStringLiteral(".cn"), true},
        {QString(), false},
        {QStringLiteral("News.example.cn"), false},
        {QStringLiteral("news.example.cn."), false},
        {QStringLiteral("人民网.中国"), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("[adblock]"), false},
        {QStringLiteral("a=b.cn"), false},
        {QStringLiteral("a b.cn"), false},
        {QStringLiteral(":::"), false},
        {QStringLiteral("1::2::3"), false},
        {QString(64, QLatin1Char('a')) + QStringLiteral(".cn"), false},
        {QString(254, QLatin1Char('a')), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSiteKey(c.key), c.valid) << c.key.toStdString();
}
