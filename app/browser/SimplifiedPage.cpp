#include "SimplifiedPage.h"

#include "BrowserPane.h"
#include "Logging.h"
#include "PageMenu.h"
#include "PoolTask.h"
#include "ScriptWorlds.h"
#include "WebAddress.h"

#include <Simplified.h>

#include <QAction>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineScript>

namespace lorvik {

namespace {

const QString MenuText = QStringLiteral("转为简体");

// A world of its own: the page's scripts can neither see the nodes held between the two steps nor
// change how they are found.
constexpr quint32 SimplifyWorld = quint32(ScriptWorld::Simplify);

// Collects the text nodes that hold Han characters, within limits a huge page cannot exceed, keeps
// them for the second step and returns their text.
const char CollectScript[] = R"JS(
(function (maxNodes, maxChars) {
  'use strict';
  var skipped = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEXTAREA: 1, TEMPLATE: 1 };
  var han = /[\u3400-\u9fff\uf900-\ufaff]/;
  var root = document.body || document.documentElement;
  var nodes = [], texts = [], chars = 0;
  if (root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
    var node;
    while ((node = walker.nextNode()) && nodes.length < maxNodes && chars < maxChars) {
      var parent = node.parentNode;
      if (!parent || skipped[parent.nodeName] || parent.isContentEditable || !han.test(node.nodeValue))
        continue;
      nodes.push(node);
      texts.push(node.nodeValue);
      chars += node.nodeValue.length;
    }
  }
  window.lorvikSimplify = { nodes: nodes, texts: texts };
  return texts;
})(200000, 2000000)
)JS";

// Writes the converted text into the nodes kept by the first step that still hold what they held.
const char ApplyScript[] = R"JS(
(function (converted) {
  'use strict';
  var kept = window.lorvikSimplify;
  window.lorvikSimplify = null;
  if (!kept || kept.nodes.length !== converted.length)
    return -1;
  var changed = 0;
  for (var i = 0; i < converted.length; ++i) {
    var node = kept.nodes[i];
    if (node.nodeValue === kept.texts[i] && converted[i] !== kept.texts[i]) {
      node.nodeValue = converted[i];
      ++changed;
    }
  }
  return changed;
})
)JS";

} // namespace

SimplifiedPage::SimplifiedPage(BrowserPane *page, PageMenu *menu) : QObject(page), m_page(page)
{
    menu->addItems(PageMenu::Group::Reading, this, [this](QMenu *shown) { return menuItems(shown); });
}

QList<QAction *> SimplifiedPage::menuItems(QMenu *shown)
{
    auto *item = new QAction(MenuText, shown);
    item->setObjectName(QStringLiteral("toSimplified"));
    const QUrl page = m_page->url();
    item->setEnabled(isWebAddress(page) || page.scheme() == QLatin1String("file"));
    connect(item, &QAction::triggered, this, &SimplifiedPage::convert);
    return {item};
}

void SimplifiedPage::convert()
{
    const quint64 ticket = ++m_lastTicket;
    m_pageAtStart = m_page->url();
    QPointer<SimplifiedPage> self(this);
    m_page->page()->runJavaScript(QString::fromUtf8(CollectScript), SimplifyWorld,
                                  [self, ticket](const QVariant &texts) {
                                      if (self)
                                          self->handleCollected(ticket, texts);
                                  });
}

void SimplifiedPage::handleCollected(quint64 ticket, const QVariant &texts)
{
    if (ticket != m_lastTicket || m_page->url() != m_pageAtStart)
        return; // another page, or a later request
    // A long page takes seconds to convert: the conversion runs on a thread of the pool (OpenCC's
    // converters only read their tables), and its text is written back when it comes, if this is
    // still the page and the request it was taken for.
    const QStringList originals = texts.toStringList();
    const TraditionalVariant variant = traditionalVariantFor(m_pageAtStart.host());
    runInPool(
        this,
        [originals, variant] {
            QJsonArray converted;
            for (const QString &text : toSimplified(originals, variant))
                converted.append(text);
            return QString::fromUtf8(ApplyScript) + u'(' +
                   QString::fromUtf8(QJsonDocument(converted).toJson(QJsonDocument::Compact)) + u')';
        },
        [this, ticket](const QString &script) { applyConverted(ticket, script); });
}

void SimplifiedPage::applyConverted(quint64 ticket, const QString &script)
{
    if (ticket != m_lastTicket || m_page->url() != m_pageAtStart)
        return;
    QPointer<SimplifiedPage> self(this);
    m_page->page()->runJavaScript(script, SimplifyWorld, [self, ticket](const QVariant &changed) {
        if (!self || ticket != self->m_lastTicket)
            return;
        if (changed.toInt() < 0)
            qCInfo(lcBrowser) << "simplified: the page changed before its text could be written back";
        Q_EMIT self->converted(std::max(0, changed.toInt()));
    });
}

} // namespace lorvik
