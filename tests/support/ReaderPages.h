/*
 * Builds the reader tests' HTML pages as UTF-8 byte arrays: page() wraps a head and a body, and
 * portalTop() and portalBottom() supply the surrounding portal. articlePage() puts articleBody()
 * between them, frontPage() fills the middle with headline columns and no article, and
 * bigArticlePage() repeats the paragraphs up to a size. Every text in clutterTexts() appears in
 * portalTop() or portalBottom(), and every paragraph in articleParagraphs() appears in the
 * article, so a test can check which texts a reader view kept against these same lists.
 * pngPicture() makes the bytes of a one-colour picture that the page's picture address can serve.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Pages for the reader view's tests and benchmark, written the way Chinese newspaper portals write
// theirs: an article surrounded by a banner, a navigation bar, columns of other headlines, a
// "related" box, a floating box and a footer. All their text is made up.
namespace lorvik::test::reader {

// Appears in the article's h1, in bigArticlePage's h1 and title, and, with a suffix added, in
// articlePage's title.
inline const QString ArticleTitle = QStringLiteral("长江沿线湿地生态修复取得新进展");
// Written into the article's div.author; bigArticlePage leaves it out.
inline const QString ArticleByline = QStringLiteral("记者 王晓明");

// Built once on the first call and shared by reference after that; the six paragraphs are also the
// cycle that bigArticlePage repeats.
inline const QList<QString> &articleParagraphs()
{
    static const QList<QString> paragraphs{
        QStringLiteral(
            "本报讯 记者从有关部门获悉，今年以来，长江沿线各地持续推进生态环境保护修复工作，重点流域水质稳步"
            "提升，沿江湿地面积进一步扩大，越来越多的珍稀鸟类回到了这里栖息繁衍。"),
        QStringLiteral(
            "在江边的一处湿地公园里，清晨的薄雾还没有散去，护鸟员老李已经沿着木栈道开始了一天的巡护。他说，"
            "十年前这里还是一片堆满杂物的滩涂，如今芦苇成片，白鹭成群，周末来观鸟的市民络绎不绝。"),
        QStringLiteral(
            "据介绍，为了让湿地恢复生机，当地先后拆除了沿岸的违规码头和养殖网箱，清理垃圾数万吨，并引入专业"
            "团队对退化的植被进行修复。与此同时，沿江企业的污水排放标准也进一步提高。"),
        QStringLiteral("专家表示，生态修复是一项长期工程，既要治标，更要治本。下一步，应当在巩固现有成果的基"
                       "础上，建立更加"
                       "完善的监测体系，让每一段江岸都有人管、有人护，形成人与自然和谐共生的良好局面。"),
        QStringLiteral(
            "不少市民在接受采访时说，家门口的江岸越来越美，散步、骑行、观鸟成了周末的新选择。一位带着孩子来放"
            "风筝的家长说，希望孩子们长大以后，依然能看到这样清澈的江水和成群的飞鸟。"),
        QStringLiteral("记者了解到，今年下半年，沿江多个城市还将陆续开放一批新的滨江绿道和生态公园，进一步方"
                       "便市民亲近自然。"
                       "相关部门也提醒游客文明游览，不要随意投喂野生动物，共同守护来之不易的生态成果。"),
    };
    return paragraphs;
}

// Texts of the portal around the article; none of them belongs in the reader view.
inline const QList<QString> &clutterTexts()
{
    static const QList<QString> texts{
        QStringLiteral("春季大促销全场商品五折起"),
        QStringLiteral("时政要闻"),
        QStringLiteral("财经频道"),
        QStringLiteral("体育频道"),
        QStringLiteral("热点新闻"),
        QStringLiteral("多地出台措施促进消费回暖"),
        QStringLiteral("新能源汽车下乡活动启动"),
        QStringLiteral("相关阅读"),
        QStringLiteral("城市公园改造计划公布"),
        QStringLiteral("扫码关注示例日报公众号"),
        QStringLiteral("版权所有示例日报社"),
    };
    return texts;
}

// Gives a div of the given class with an h3 heading and one link per headline, each linking to
// "/news/<class>-<index>". For example, class "related" gives "/news/related-0", "/news/related-1"
// and so on.
inline QByteArray headlineList(const char *cssClass, const QString &heading, const QStringList &headlines)
{
    QString html = QStringLiteral("<div class=\"%1\"><h3>%2</h3><ul>").arg(QLatin1String(cssClass), heading);
    // Each chained arg() fills the lowest placeholder still left: the class fills %1, the index
    // fills %2 and the headline fills %3.
    for (qsizetype i = 0; i < headlines.size(); ++i)
        html += QStringLiteral("<li><a href=\"/news/%1-%2\">%3</a></li>")
                    .arg(QLatin1String(cssClass))
                    .arg(i)
                    .arg(headlines[i]);
    return (html + QStringLiteral("</ul></div>")).toUtf8();
}

// The markup is written as byte literals and the Chinese text goes through QStringLiteral and
// toUtf8. The piece that starts with the first nav label also closes the anchors that the byte
// literal before it opened.
inline QByteArray portalTop()
{
    return "<div class=\"top-banner\" id=\"banner-ad\"><a href=\"/ad/spring\">" +
           QStringLiteral("春季大促销全场商品五折起").toUtf8() +
           "</a></div>"
           "<nav class=\"menu\"><ul><li><a href=\"/\">" +
           QStringLiteral(
               "首页</a></li><li><a href=\"/politics\">时政要闻</a></li><li><a href=\"/finance\">财经频道"
               "</a></li><li><a href=\"/sports\">体育频道</a></li>")
               .toUtf8() +
           "</ul></nav>";
}

// The float box is position:fixed, so it stays on screen wherever the article scrolls.
inline QByteArray portalBottom()
{
    return headlineList("sidebar", QStringLiteral("热点新闻"),
                        {QStringLiteral("多地出台措施促进消费回暖"), QStringLiteral("新能源汽车下乡活动启动"),
                         QStringLiteral("暑期旅游市场提前升温"), QStringLiteral("高校毕业生就业服务月开幕"),
                         QStringLiteral("全国铁路迎来客流高峰")}) +
           headlineList("related", QStringLiteral("相关阅读"),
                        {QStringLiteral("城市公园改造计划公布"), QStringLiteral("候鸟迁徙季观鸟指南"),
                         QStringLiteral("江河治理十年回顾")}) +
           "<div class=\"float-box\" style=\"position:fixed;right:0;bottom:0\">" +
           QStringLiteral("扫码关注示例日报公众号").toUtf8() + "</div><div class=\"footer\">" +
           QStringLiteral("版权所有示例日报社 未经许可不得转载").toUtf8() + "</div>";
}

// The picture is an address for img src, not image bytes. It is placed after the second paragraph
// (index 1) only when one is given, so an empty address gives an article with no figure.
inline QByteArray articleBody(const QList<QString> &paragraphs, const QByteArray &picture = {})
{
    QByteArray body = "<div class=\"article\"><h1>" + ArticleTitle.toUtf8() + "</h1><div class=\"author\">" +
                      ArticleByline.toUtf8() + "</div>";
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        body += "<p>" + paragraphs[i].toUtf8() + "</p>";
        if (i == 1 && !picture.isEmpty())
            body += "<figure><img src=\"" + picture +
                    "\" width=\"320\" height=\"200\" alt=\"江边湿地\"><figcaption>" +
                    QStringLiteral("江边湿地的白鹭").toUtf8() + "</figcaption></figure>";
    }
    return body + "</div>";
}

// The charset meta makes the engine read the concatenated UTF-8 bytes as UTF-8.
inline QByteArray page(const QString &title, const QByteArray &head, const QByteArray &body)
{
    return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title.toUtf8() +
           "</title>" + head + "</head><body>" + body + "</body></html>";
}

// The article page: the article with a picture, in the portal.
inline QByteArray articlePage(const QByteArray &picture = "/pictures/wetland.png",
                              const QByteArray &script = {})
{
    // The script goes last in the body, after the portal's bottom, so it runs once every element
    // before it has been parsed.
    return page(ArticleTitle + QStringLiteral(" - 示例日报"),
                "<meta property=\"article:published_time\" content=\"2024-05-01T08:30:00+08:00\">",
                portalTop() + "<div id=\"main\">" + articleBody(articleParagraphs(), picture) + "</div>" +
                    portalBottom() + script);
}

// A portal's front page: headlines and one-line summaries, no article.
inline QByteArray frontPage()
{
    // Five sections of eight headlines each give 40 links and five summaries, and there is no
    // article div or h1.
    QByteArray body = portalTop();
    const QStringList sections{QStringLiteral("要闻"), QStringLiteral("财经"), QStringLiteral("体育"),
                               QStringLiteral("文化"), QStringLiteral("科技")};
    for (const QString &section : sections) {
        QStringList headlines;
        for (int i = 0; i < 8; ++i)
            headlines << QStringLiteral("%1版第%2条新闻标题：各地积极推进重点工作").arg(section).arg(i + 1);
        body += headlineList("column", section, headlines);
        // arg() replaces every %1, so the section name appears twice in each summary.
        body += "<p class=\"summary\">" +
                QStringLiteral("%1摘要：今日%1要闻一览，更多内容请点击标题阅读全文。").arg(section).toUtf8() +
                "</p>";
    }
    return page(QStringLiteral("示例日报 - 首页"), {}, body + portalBottom());
}

// A page of about the given size: the article's paragraphs over and over, under one title.
inline QByteArray bigArticlePage(qsizetype bytes)
{
    // Paragraphs are added until the size reaches `bytes`, so they overshoot by less than one
    // paragraph, and the page adds head and portal on top. Each paragraph is prefixed with its
    // index, cycling i % 6, so no two are alike. A `bytes` of 0 or less gives an empty article.
    QByteArray paragraphs;
    for (int i = 0; paragraphs.size() < bytes; ++i)
        paragraphs += "<p>" + QByteArray::number(i) + " " +
                      articleParagraphs()[i % articleParagraphs().size()].toUtf8() + "</p>\n";
    return page(ArticleTitle, {},
                portalTop() + "<div class=\"article\"><h1>" + ArticleTitle.toUtf8() + "</h1>" + paragraphs +
                    "</div>" + portalBottom());
}

// Fills the whole RGB32 image with one colour and encodes it as PNG into an in-memory buffer.
inline QByteArray pngPicture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace lorvik::test::reader
