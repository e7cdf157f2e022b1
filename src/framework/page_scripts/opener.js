// Links that ask for a new window open in the system's handler instead: a primary-button click
// that the page has not handled, without Meta or Alt, on a link with an address whose target is
// "_blank" (or clicked with Ctrl or Shift) and whose scheme is http:, https:, mailto: or tel:.
(function () {
  'use strict';
  var bridge = window.__palvento;
  if (!bridge) return;
  var SCHEMES = { 'http:': true, 'https:': true, 'mailto:': true, 'tel:': true };
  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (el && el.nodeType === 1 && (el.localName === 'a' || el.localName === 'area') && el.hasAttribute('href')) {
        return el;
      }
    }
    return null;
  }
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = linkOf(event);
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var protocol;
    try { protocol = new URL(link.href).protocol; } catch (e) { return; }
    if (!SCHEMES[protocol]) return;
    event.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: link.href }).catch(function (e) {
      console.error(e && e.message ? e.message : String(e));
    });
  });
})();
