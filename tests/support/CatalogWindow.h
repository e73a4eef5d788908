#pragma once

#include <LoadedWindow.h>
#include <TestHttpServer.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The main window over a catalog of the test's own, whose newspapers are pages of a test server.
namespace lorvik::test {

// A newspaper of a test catalog and the path of its page on the test server. The page's title and
// heading are the newspaper's name.
struct TestNewspaper
{
    QString name;
    QByteArray path;
};

struct TestCategory
{
    QString name;
    std::vector<TestNewspaper> newspapers;
};

using TestCatalog = std::vector<TestCategory>;

// "新闻" with "日报" (index 0) and "晚报" (1), "空分类" without newspapers, "体育" with "体育报" (2)
// and "R&D周刊" (3).
const TestCatalog &standardCatalog();

// The newspaper's page path and its favourite entry as the program writes it (its index counts the
// newspapers of all categories); empty for a name the catalog does not hold.
QByteArray pathOf(const QString &newspaper, const TestCatalog &catalog = standardCatalog());
QString entryOf(const QString &newspaper, const TestCatalog &catalog = standardCatalog());

// config.ini as the program writes it for these favourites and this view.
QByteArray configFor(const QStringList &favourites, bool catalogView = true);

struct CatalogWindowSetup
{
    std::optional<TestCatalog> catalog = standardCatalog(); // none: the folder has no lorvik.dll
    QByteArray config{};                                    // config.ini; null: the folder has none
    WindowSetup window{};
    bool activate = false; // waits until the window is the active one, as keys need
    // Runs between the window's construction and its load (an interceptor that must see the load).
    std::function<void(LoadedWindow &)> beforeLoad{};
};

// The window built, loaded and shown on a folder holding the catalog file (made by the catalog
// tool) and the config, with the catalog's pages served on 127.0.0.1. Construction waits until the
// load has opened the home page; a failed step fails the test.
class CatalogWindow : public LoadedWindow
{
public:
    explicit CatalogWindow(const CatalogWindowSetup &setup = {});
    ~CatalogWindow();

    TestHttpServer server;
};

} // namespace lorvik::test
