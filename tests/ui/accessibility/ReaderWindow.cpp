#include "ReaderWindow.h"

#include <CatalogTool.h>
#include <Favourites.h>
#include <Profile.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>

#include <map>

namespace lorvik::test {

namespace {

struct Newspaper
{
    const char *name;
    qint16 index;
    QByteArray path;
};
const Newspaper Newspapers[] = {
    {"日报", 0, "/daily"}, {"晚报", 1, "/evening"}, {"体育报", 2, "/sport"}, {"R&D周刊", 3, "/rnd"}};

const Newspaper *find(const QString &name)
{
    for (const Newspaper &n : Newspapers)
        if (name == QString::fromUtf8(n.name))
            return &n;
    return nullptr;
}

QByteArray catalogFor(const TestHttpServer &server)
{
    const auto paper = [&](int k) {
        const Newspaper &n = Newspapers[k];
        return lorvik::SourceNewspaper{QString::fromUtf8(n.name), server.url(n.path).toString(), 0};
    };
    lorvik::SourceCatalog source;
    source.categories.push_back({QStringLiteral("新闻"), 1, {paper(0), paper(1)}});
    source.categories.push_back({QStringLiteral("空分类"), 4, {}});
    source.categories.push_back({QStringLiteral("体育"), 5, {paper(2), paper(3)}});
    std::vector<lorvik::CatalogProblem> problems;
    return lorvik::buildCatalogFile(source, &problems).value_or(QByteArray());
}

QMenu *openMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

} // namespace

QByteArray pathOf(const QString &newspaper)
{
    const Newspaper *n = find(newspaper);
    return n ? n->path : QByteArray();
}

QString entryOf(const QString &newspaper)
{
    const Newspaper *n = find(newspaper);
    return n ? lorvik::favouriteEntry(newspaper, n->index) : QString();
}

ReaderWindow::ReaderWindow(const QStringList &favourites, bool catalogView)
{
    server.listen();
    for (const Newspaper &n : Newspapers) {
        const QByteArray name(n.name);
        server.page(n.path, "<html><head><title>" + name + "</title></head><body><h1>" + name +
                                "</h1><p><a href=\"#more\">" + name + "</a></p></body></html>");
    }
    folder.write(QStringLiteral("lorvik.dll"), catalogFor(server));
    if (!favourites.isEmpty() || !catalogView) {
        const std::vector<ProfileWrite> writes =
            lorvik::settingsWrites({.favourites = favourites, .catalogView = catalogView});
        folder.write(QStringLiteral("config.ini"), applyProfileWrites({}, writes).value_or(QByteArray()));
    }
    QVERIFY(open());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The load ends on the built-in home page.
    QTRY_VERIFY_WITH_TIMEOUT(!wb()->url().isEmpty(), 15000);
}

ReaderWindow::~ReaderWindow()
{
    window.reset(); // before the server its pages come from
}

QTreeWidgetItem *ReaderWindow::node(const QString &text) const
{
    const QList<QTreeWidgetItem *> found = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList ReaderWindow::entries() const
{
    QStringList out;
    for (int i = 0; i < list()->count(); ++i)
        out.append(list()->item(i)->text());
    return out;
}

void onNextMenu(SeenMenu *seen, const QList<int> &keys, int timeoutMs)
{
    auto *poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, keys, waited, timeoutMs] {
        *waited += poll->interval();
        QMenu *menu = openMenu();
        if (!menu && *waited < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!menu)
            return;
        if (seen) {
            // A menu opened from the keyboard highlights its first item once it shows.
            if (!QTest::qWaitFor([menu] { return menu->activeAction() != nullptr; }, 1000))
                qWarning("the menu has no highlighted item");
            seen->seen = true;
            seen->topLeft = menu->geometry().topLeft();
            seen->highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            for (const QAction *a : menu->actions())
                seen->items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        for (int key : keys)
            QTest::keyClick(menu, Qt::Key(key));
    });
    poll->start(20);
}

bool menuOpensWithin(int ms)
{
    bool seen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&seen] {
        if (QMenu *menu = openMenu()) {
            seen = true;
            menu->close();
        }
    });
    probe.start(10);
    QTest::qWait(ms);
    return seen;
}

} // namespace lorvik::test
