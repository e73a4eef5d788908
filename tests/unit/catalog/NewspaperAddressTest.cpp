#include <NewspaperAddress.h>

#include <gtest/gtest.h>

using namespace lorvik;

TEST(NewspaperAddress, OnlyWebPagesAreOpened)
{
    struct Case
    {
        const char *address;
        const char *opened; // empty: nothing is opened
    };
    const Case cases[] = {
        {"http://www.example.cn/", "http://www.example.cn/"},
        {"https://news.example.cn/epaper/index.html?d=1", "https://news.example.cn/epaper/index.html?d=1"},
        {"HTTPS://News.Example.cn/", "https://news.example.cn/"},
        {"  http://www.example.cn/a  ", "http://www.example.cn/a"},
        {"www.example.cn", "http://www.example.cn"},
        {"http://127.0.0.1:8080/today", "http://127.0.0.1:8080/today"},
        {"javascript:fetch('/x')", ""},
        {"JavaScript:alert(document.cookie)", ""},
        {" javascript:alert(1)", ""},
        {"file:///etc/hostname", ""},
        {"/etc/hostname", ""},
        {"data:text/html,<script>alert(1)</script>", ""},
        {"about:blank", ""},
        {"ftp://files.example.cn/a", ""},
        {"view-source:http://www.example.cn/", ""},
        {"qrc:/pages/home.html", ""},
        {"http://", ""},
        {"http:///path", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url = newspaperUrl(QString::fromUtf8(c.address));
        EXPECT_EQ(url.toString(), QString::fromUtf8(c.opened));
        // Whatever the input, a nonempty result carries an http or https scheme.
        if (!url.isEmpty()) {
            EXPECT_TRUE(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        }
    }
}
