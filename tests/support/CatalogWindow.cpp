/*
 * Turns a test catalog into the files and pages the program loads, and builds the window over
 * them. catalogFile points each newspaper at the test server and hands the catalog to the
 * program's catalog tool, and pageOf gives each newspaper a page named after it. find gives the
 * flat index that pathOf and entryOf use. The constructor fills the folder first, then builds,
 * loads and shows the window, and waits for its home page.
 */
#include "CatalogWindow.h"

#include <CatalogTool.h>
#include <Favourites.h>
#include <Profile.h>

#include <QTest>
#include <QWebEngineView>

namespace lorvik::test {

namespace {

QByteArray catalogFile(const TestCatalog &catalog, const TestHttpServer &server)
{
    SourceCatalog source;
    for (const TestCategory &category : catalog) {
        SourceCategory sourceCategory{category.name, 0, {}};
        for (const TestNewspaper &paper : category.newspapers)
            sourceCategory.newspapers.push_back({paper.name, server.url(paper.path).toString(), 0});
        source.categories.push_back(std::move(sourceCategory));
    }
    std::vector<CatalogProblem> problems;
    const std::optional<QByteArray> file = buildCatalogFile(source, &problems);
    // On failure the first problem reported is logged, and empty bytes are returned in place of
    // the file.
    if (!file)
        qWarning("the test catalog could not be built: %s",
                 problems.empty() ? "no reason given" : qPrintable(problems.front().message));
    return file.value_or(QByteArray());
}

QByteArray pageOf(const TestNewspaper &paper)
{
    const QByteArray name = paper.name.toUtf8();
    // The name appears as title, heading and link text, so a test can find the page by any of
    // them.
    return "<html><head><meta charset=\"utf-8\"><title>" + name + "</title></head><body><h1>" + name +
           "</h1><p><a href=\"#more\">" + name + "</a></p></body></html>";
}

// The newspaper and its index over all categories.
std::optional<std::pair<TestNewspaper, qint16>> find(const QString &name, const TestCatalog &catalog)
{
    // The index runs on across categories, and a category without newspapers adds nothing: in the
    // standard catalog "体育报" is 2, right after "晚报".
    qint16 index = 0;
    for (const TestCategory &category : catalog) {
        for (const TestNewspaper &paper : category.newspapers) {
            if (paper.name == name)
                return std::make_pair(paper, index);
            ++index;
        }
    }
    return std::nullopt;
}

} // namespace

const TestCatalog &standardCatalog()
{
    static const TestCatalog catalog{
        {QStringLiteral("新闻"), {{QStringLiteral("日报"), "/daily"}, {QStringLiteral("晚报"), "/evening"}}},
        {QStringLiteral("空分类"), {}},
        {QStringLiteral("体育"), {{QStringLiteral("体育报"), "/sport"}, {QStringLiteral("R&D周刊"), "/rnd"}}},
    };
    return catalog;
}

QByteArray pathOf(const QString &newspaper, const TestCatalog &catalog)
{
    const auto found = find(newspaper, catalog);
    return found ? found->first.path : QByteArray();
}

QString entryOf(const QString &newspaper, const TestCatalog &catalog)
{
    const auto found = find(newspaper, catalog);
    return found ? favouriteEntry(newspaper, found->second) : QString();
}

QByteArray configFor(const QStringList &favourites, bool catalogView)
{
    const std::vector<ProfileWrite> writes =
        settingsWrites({.favourites = favourites, .catalogView = catalogView});
    // The writes are applied to an empty profile, so the bytes hold only what these settings
    // produce; a failed apply gives empty bytes.
    return applyProfileWrites({}, writes).value_or(QByteArray());
}

CatalogWindow::CatalogWindow(const CatalogWindowSetup &setup)
{
    // Listening comes first: the catalog file holds the server's addresses, port included, which
    // exist only once it listens.
    QVERIFY2(server.listen(), "the test server could not listen on 127.0.0.1");
    if (setup.catalog) {
        for (const TestCategory &category : *setup.catalog)
            for (const TestNewspaper &paper : category.newspapers)
                server.page(paper.path, pageOf(paper));
        QVERIFY(folder.write(QStringLiteral("lorvik.dll"), catalogFile(*setup.catalog, server)));
    }
    // A null config means no file, while an empty but non-null one writes an empty config.ini.
    if (!setup.config.isNull())
        QVERIFY(folder.write(QStringLiteral("config.ini"), setup.config));
    build(setup.window);
    // Runs after build(), so the hook reaches a constructed window, and before Load(), so it sees
    // the whole load.
    if (setup.beforeLoad)
        setup.beforeLoad(*this);
    window->Load();
    QVERIFY2(show(), "the main window never showed");
    if (setup.activate) {
        window->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(window.get()), "the main window never became the active one");
    }
    // The load ends on the home page.
    QTRY_VERIFY2_WITH_TIMEOUT(!wb()->url().isEmpty(), "the load never opened the home page", 15000);
}

CatalogWindow::~CatalogWindow()
{
    // The server is a member of this class and so would be destroyed before the base class's
    // window; resetting here turns that order round.
    window.reset(); // before the server its pages come from
}

} // namespace lorvik::test
