// Applies the reading settings to the reader page: the text size in CSS pixels and the colours
// ("light", "sepia" or "dark"). The program runs it in the reader's script world.
(function (settings) {
  'use strict';
  var root = document.documentElement;
  root.classList.remove('theme-light', 'theme-sepia', 'theme-dark');
  root.classList.add('theme-' + settings.theme);
  root.style.setProperty('--size', settings.size + 'px');
  return true;
})
