// Rebuilds an article's markup, taken from another site's page, out of a short list of the elements
// and attributes an article needs: text, headings, lists, tables, quotes, pictures and links to web
// pages. Everything else goes: scripts, styles, frames, forms, embedded objects, event handlers,
// classes, and links to anything but http and https. The markup is parsed into an inert document
// (whose scripts never run and whose pictures never load) and copied into another inert one. The
// walk is a loop, not a recursion, so deeply nested markup cannot exhaust the stack; below a
// certain depth it is flattened.
//
// cleanArticle(markup, base, title) gives the clean copy in the body of an inert document and the
// number of nodes looked at; the article's own heading, when it repeats the title just above it, is
// left out. readerWebAddress(value, base, picture) gives an http or https address (or a picture's
// data address) or null. The finder runs these in the newspaper's page and the reader page again
// on what it is given.
var readerWebAddress;
var cleanArticle;
(function () {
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
  function cleanElement(from, name, base, owner) {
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
    var to = owner.createElement(name);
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
      // Loaded as the reader comes near it: the reader page is complete, and the reader view shown,
      // without waiting for the article's pictures.
      to.setAttribute('loading', 'lazy');
    }
    return to;
  }

  // Copies the children of root into target, in document order.
  function copyClean(root, target, base) {
    var owner = target.ownerDocument;
    var targets = [target];
    var depth = 0;
    var count = 0;
    var node = root.firstChild;
    while (node && count < MaxNodes) {
      ++count;
      var into = targets[depth];
      var descend = false;
      if (node.nodeType === Node.TEXT_NODE) {
        into.appendChild(owner.createTextNode(node.data));
      } else if (node.nodeType === Node.ELEMENT_NODE) {
        var name = node.localName;
        if (!Object.prototype.hasOwnProperty.call(Dropped, name)) {
          var copy = Object.prototype.hasOwnProperty.call(Kept, name) ? cleanElement(node, name, base, owner) : null;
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

  readerWebAddress = webAddress;

  cleanArticle = function (markup, base, title) {
    var parsed = new DOMParser().parseFromString(markup || '', 'text/html');
    var clean = document.implementation.createHTMLDocument('');
    var nodes = copyClean(parsed.body, clean.body, base);
    var heading = clean.body.querySelector('h1, h2');
    var paragraph = clean.body.querySelector('p');
    if (heading && heading.textContent.replace(/\s+/g, ' ').trim() === (title || '').replace(/\s+/g, ' ').trim() &&
        (!paragraph || heading.compareDocumentPosition(paragraph) & Node.DOCUMENT_POSITION_FOLLOWING))
      heading.remove();
    return { body: clean.body, nodes: nodes };
  };
})();
