// Fills the reader page with an article found in another page. The article's content is markup from
// that page, so nothing of it is inserted as markup: cleanArticle (clean.js, run just before) rebuilds
// it from a short list of harmless elements and attributes, and the clean nodes are moved here. The
// page's own Content-Security-Policy forbids every script besides.
(function (article) {
  'use strict';

  function show(id, text) {
    var element = document.getElementById(id);
    element.textContent = text || '';
    element.hidden = !text;
  }

  document.title = article.title || '阅读模式';
  show('title', article.title);
  show('site', article.siteName);
  show('byline', article.byline);
  show('date', article.date);
  // The way between the article in simplified characters and its traditional original, when it has one.
  show('script', article.scriptToggle);
  var source = document.getElementById('source');
  var sourceAddress = readerWebAddress(article.url, null, false);
  source.textContent = article.url || '';
  if (sourceAddress)
    source.setAttribute('href', sourceAddress);
  else
    source.removeAttribute('href');
  if (/^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$/.test(article.lang || ''))
    document.documentElement.lang = article.lang;
  var body = document.getElementById('content');
  body.dir = article.dir === 'rtl' ? 'rtl' : 'ltr';

  var cleaned = cleanArticle(article.content, sourceAddress, article.title);
  var clean = document.createDocumentFragment();
  while (cleaned.body.firstChild)
    clean.appendChild(document.adoptNode(cleaned.body.firstChild));
  body.textContent = '';
  body.appendChild(clean);
  return { nodes: cleaned.nodes, paragraphs: body.getElementsByTagName('p').length };
})
