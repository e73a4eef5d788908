// Finds the article in the page the main pane shows, for the reader view. The program runs this in a
// script world of its own, right after Readability's two scripts and clean.js: the page's own scripts
// can neither see these names nor replace the functions used here, and Readability works on a copy of
// the page, so nothing the page does later changes what was found. The program calls the function
// with its limits and gets back either the article, its markup already rebuilt by cleanArticle, or
// the reason there is none.
(function (limits) {
  'use strict';

  function refuse(reason) {
    return { ok: false, reason: reason };
  }

  // Readability and its quick test ask every element's inline style whether it hides the element.
  // Reading element.style makes the engine build a style object for each element, and the first of
  // them in a page's process costs several milliseconds more. Only an inline style that names "none"
  // or "hidden" (or escapes a character, which could spell them) can hide an element: the check
  // given is asked about those, and the others get the same answer from their attributes alone.
  var MayHide = /none|hidden|\\/i;
  function withoutStyleObjects(visible) {
    return function (node) {
      var style = node.getAttribute('style');
      if (style && MayHide.test(style))
        return visible.call(this, node);
      return !node.hasAttribute('hidden') &&
             (node.getAttribute('aria-hidden') !== 'true' ||
              !!(node.className && node.className.includes && node.className.includes('fallback-image')));
    };
  }

  // A Chinese character carries about as much as two Latin letters. Readability's test for an article
  // counts characters, so for a page in Chinese (or Japanese, or Korean) a paragraph needs half as
  // many of them, and the score, the sum of square roots of the lengths beyond that minimum, half as
  // much under the root. A page is taken for such a page when it says so, or when most of its letters
  // are Chinese, Japanese or Korean (many pages keep a template's lang="en").
  function readerableOptions(doc, sampleChars) {
    var lang = (doc.documentElement.lang || '').toLowerCase();
    var wide = /^(zh|ja|ko)\b/.test(lang);
    if (!wide) {
      var text = (doc.body.textContent || '').slice(0, sampleChars);
      var cjk = text.match(/[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af\uf900-\ufaff]/g);
      var latin = text.match(/[A-Za-z\u00c0-\u024f\u0370-\u03ff\u0400-\u04ff]/g);
      var cjkCount = cjk ? cjk.length : 0;
      var latinCount = latin ? latin.length : 0;
      wide = cjkCount > 0 && cjkCount * 2 > latinCount;
    }
    var visibilityChecker = withoutStyleObjects(isNodeVisible);
    if (wide)
      return { minContentLength: 70, minScore: 20 / Math.SQRT2, visibilityChecker: visibilityChecker };
    return { minContentLength: 140, minScore: 20, visibilityChecker: visibilityChecker };
  }

  // Readability takes the article's title from the page's title, dropping the site's name only when the
  // rest has enough words: Chinese titles have no spaces to count words by, so "标题 - 某某日报"
  // stays whole. A heading of the page that the title holds is the article's title itself.
  function articleTitle(found, doc) {
    var headings = doc.getElementsByTagName('h1');
    for (var i = 0; i < headings.length && i < 8; ++i) {
      var heading = (headings[i].textContent || '').replace(/\s+/g, ' ').trim();
      if (heading.length >= 4 && heading.length < found.length && found.indexOf(heading) >= 0)
        return heading;
    }
    return found;
  }

  try {
    var doc = document;
    if (!doc || !doc.body || !doc.documentElement)
      return refuse('no document');
    var elements = doc.getElementsByTagName('*').length;
    if (elements > limits.maxElements)
      return refuse('too many elements: ' + elements);
    if (!isProbablyReaderable(doc, readerableOptions(doc, limits.sampleChars)))
      return refuse('not an article');

    Readability.prototype._isProbablyVisible = withoutStyleObjects(Readability.prototype._isProbablyVisible);
    var article = new Readability(doc.cloneNode(true), { maxElemsToParse: limits.maxElements }).parse();
    if (!article || !article.content)
      return refuse('no article found');
    if (article.content.length > limits.maxContentChars)
      return refuse('article too long: ' + article.content.length);
    var url = doc.location ? doc.location.href : '';
    var title = articleTitle(article.title || doc.title || '', doc);
    // The reader page is given only what cleanArticle keeps, as markup it can show as it is.
    var content = cleanArticle(article.content, readerWebAddress(url, null, false), title).body.innerHTML;
    return {
      ok: true,
      url: url,
      title: title,
      byline: article.byline || '',
      published: article.publishedTime || '',
      siteName: article.siteName || '',
      lang: article.lang || doc.documentElement.lang || '',
      dir: article.dir || '',
      textLength: article.length || 0,
      content: content
    };
  } catch (e) {
    return refuse('failed: ' + (e && e.message ? e.message : String(e)));
  }
})
