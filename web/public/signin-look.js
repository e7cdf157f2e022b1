// Paints the sign-in screen as this build last drew it on this computer, before the interface's
// code has been read: that code takes a few hundred milliseconds to arrive, run and draw, and the
// window stayed empty meanwhile. The copy takes no input (inert, its fields read-only); the
// interface's first render replaces it. Only in the desktop shell, only where the start is sure to
// show the sign-in screen (no session kept, no update waiting at start, no notice for the sign-in
// page), and only when the copy was taken with the same files, theme and language as now. The
// interface keeps the copy (shell/root/signInLook.ts) under the key this start worked out, which it
// finds in window.__palventoLook: the page's files are read here, before any is added at run time.
(function () {
  var LOOK_KEY = 'vq.signin.look';
  var FAMILY = 'Plus Jakarta Sans';
  var WEIGHTS = [400, 500, 600, 700];

  function startLook(doc, storage) {
    var files = [];
    var tags = doc.querySelectorAll('script[src], link[rel="stylesheet"][href]');
    for (var i = 0; i < tags.length; i++) files.push(tags[i].getAttribute('src') || tags[i].getAttribute('href'));
    var el = doc.documentElement;
    var lang = storage.getItem('morvanta.lang');
    if (lang !== 'hi' && lang !== 'gu') lang = 'en';
    var look = { theme: el.getAttribute('data-theme') || '', palette: el.getAttribute('data-palette') || '', lang: lang };
    look.key = [files.join(' '), look.theme, look.palette, look.lang].join('|');
    return look;
  }

  function inShell(w) {
    var b = w.__palvento;
    var h = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.palvento;
    return !!(b && typeof b === 'object' && (typeof b.invoke === 'function' || (typeof b.key === 'string' && h && typeof h.postMessage === 'function')));
  }

  try {
    var root = document.getElementById('root');
    if (!root || !inShell(window)) return;
    var local = window.localStorage;
    var session = window.sessionStorage;
    var look = startLook(document, local);
    window.__palventoLook = look;
    if (root.firstChild || new URLSearchParams(location.search).get('app') === 'customer') return;
    // Anything kept that may lead elsewhere than the sign-in screen: nothing is painted.
    if (local.getItem('morvanta.session.v1') !== null || session.getItem('morvanta.session.v1') !== null) return;
    if (local.getItem('vq.update.atStart') !== null || session.getItem('morvanta.signinNotice') !== null) return;
    var kept = JSON.parse(local.getItem(LOOK_KEY) || 'null');
    if (!kept || typeof kept.html !== 'string' || kept.key !== look.key) return;
    // Drawn by the interface itself; anything that could run is not from there.
    if (/<(script|iframe|object|embed)\b|\son[a-z]+\s*=/i.test(kept.html)) return;
    document.documentElement.lang = look.lang;
    var paint = function () {
      if (root.firstChild) return;
      root.innerHTML = kept.html;
    };
    // As the interface does, the first faces are in before anything is drawn: without them the
    // view looks every system family up for each size and weight it draws.
    var fonts = document.fonts;
    if (!fonts || typeof fonts.load !== 'function') return paint();
    var done = false;
    var once = function () { if (!done) { done = true; paint(); } };
    setTimeout(once, 400);
    var loads = [];
    for (var i = 0; i < WEIGHTS.length; i++) loads.push(fonts.load(WEIGHTS[i] + ' 16px "' + FAMILY + '"', 'a').catch(function () {}));
    Promise.all(loads).then(once, once);
  } catch (e) {
    // No storage, or a copy that cannot be read: the interface draws the screen as before.
  }
})();
