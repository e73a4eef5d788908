// Fills the reader page with an article found in another page. The article's content is markup from
// that page, so nothing of it is inserted as markup: it is parsed into an inert document (whose
// scripts never run and whose pictures never load) and rebuilt here element by element from a short
// list of the elements and attributes an article needs: text, headings, lists, tables, quotes,
// pictures and links to web pages. Everything else goes: scripts, styles, frames, forms, embedded
// objects, event handlers, classes, and links to anything but http and https. The page's own
// Content-Security-Policy forbids every script besides. The walk is a loop, not a recursion, so
// deeply nested markup cannot exhaust the stack; below a certain depth it is flattened.
(function (article) {
  'use strict';

  var MaxDepth = 48;
  var MaxNodes = 400000;

  // The elements kept, each with the plain attributes it keeps (href and src are checked apart).
  var Kept = {
    p: [], br: [], hr: [], h1: [], h2: [], h3: [], h4: [], h5: [], h6: [],
    blockquote: [], pre: [], code: [], em: [], i: [], strong: [], b: [], u: [], s: [], del: [], ins: [],
    sub: [], sup: [], small: [], mark: [], q: [], cite: [], abbr: ['title'], time: ['datetime'],
    span: [], div: [], section: [], article: [], figure: [], figcaption: [],
    ul: [], ol: ['start'], li: [], dl: [], dt: [], dd: [],
    table: [], caption: [], thead: [], tbody: [], tfoot: [], tr: [], th: ['colspan', 'rowspan'],
    td: ['colspan', 'rowspan'], a: ['title'], img: ['alt', 'title']
  };
  var Numeric = { start: true, colspan: true, rowspan: true };
  // Dropped with everything inside them; any other element is left out but its content kept.
  var Dropped = {
    script: true, style: true, link: true, meta: true, base: true, title: true, head: true,
    iframe: true, frame: true, frameset: true, object: true, embed: true, applet: true, param: true,
    svg: true, math: true, template: true, noscript: true, canvas: true, video: true, audio: true,
    source: true, track: true, map: true, area: true, form: true, input: true,
    button: true, select: true, option: true, textarea: true, dialog: true, portal: true, slot: true
  };

  function webAddress(value, base, picture) {
    var url;
    try {
      url = new URL(value, base || undefined);
    } catch (e) {
      return null;
    }
    if (url.protocol === 'http:' || url.protocol === 'https:')
      return url.href;
    if (picture && url.protocol === 'data:' && /^data:image\/(png|jpeg|gif|webp|avif|bmp);/i.test(url.href))
      return url.href;
    return null;
  }

  // A clean copy of one element without its children, or null when only its content is kept (a link to
  // anything but a web page keeps its text; a picture without a web address leaves nothing).
  function cleanElement(from, name, base) {
    var attributes = Kept[name];
    var href = null;
    var src = null;
    if (name === 'a') {
      href = from.getAttribute('href') ? webAddress(from.getAttribute('href'), base, false) : null;
      if (!href)
        return null;
    } else if (name === 'img') {
      src = from.getAttribute('src') ? webAddress(from.getAttribute('src'), base, true) : null;
      if (!src)
        return null;
    }
    var to = document.createElement(name);
    for (var i = 0; i < attributes.length; ++i) {
      var value = from.getAttribute(attributes[i]);
      if (value === null || (Numeric[attributes[i]] && !/^\d{1,4}$/.test(value)))
        continue;
      to.setAttribute(attributes[i], value);
    }
    if (href)
      to.setAttribute('href', href);
    if (src) {
      to.setAttribute('src', src);
      to.setAttribute('referrerpolicy', 'no-referrer');
    }
    return to;
  }

  // Copies the children of root into target, in document order.
  function copyClean(root, target, base) {
    var targets = [target];
    var depth = 0;
    var count = 0;
    var node = root.firstChild;
    while (node && count < MaxNodes) {
      ++count;
      var into = targets[depth];
      var descend = false;
      if (node.nodeType === Node.TEXT_NODE) {
        into.appendChild(document.createTextNode(node.data));
      } else if (node.nodeType === Node.ELEMENT_NODE) {
        var name = node.localName;
        if (!Object.prototype.hasOwnProperty.call(Dropped, name)) {
          var copy = Object.prototype.hasOwnProperty.call(Kept, name) ? cleanElement(node, name, base) : null;
          if (copy && depth < MaxDepth)
            into.appendChild(copy);
          targets[depth + 1] = copy && depth < MaxDepth ? copy : into;
          descend = node.firstChild !== null;
        }
      }
      if (descend) {
        node = node.firstChild;
        ++depth;
        continue;
      }
      while (node !== root && !node.nextSibling) {
        node = node.parentNode;
        --depth;
      }
      node = node === root ? null : node.nextSibling;
    }
    return count;
  }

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
  var sourceAddress = webAddress(article.url, null, false);
  source.textContent = article.url || '';
  if (sourceAddress)
    source.setAttribute('href', sourceAddress);
  else
    source.removeAttribute('href');
  if (/^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$/.test(article.lang || ''))
    document.documentElement.lang = article.lang;
  var body = document.getElementById('content');
  body.dir = article.dir === 'rtl' ? 'rtl' : 'ltr';

  var parsed = new DOMParser().parseFromString(article.content || '', 'text/html');
  var clean = document.createDocumentFragment();
  var nodes = copyClean(parsed.body, clean, sourceAddress);
  // The article's own heading, when Readability kept it, repeats the title just above it.
  var heading = clean.querySelector('h1, h2');
  var paragraph = clean.querySelector('p');
  if (heading && heading.textContent.replace(/\s+/g, ' ').trim() === (article.title || '').trim() &&
      (!paragraph || heading.compareDocumentPosition(paragraph) & Node.DOCUMENT_POSITION_FOLLOWING))
    heading.remove();
  body.textContent = '';
  body.appendChild(clean);
  return { nodes: nodes, paragraphs: body.getElementsByTagName('p').length };
})
