// Sets the theme and palette before the first paint, so a dark start never flashes light.
// A plain script from our own origin: the content security policy admits no inline script.
(function () {
  function read(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }
  try {
    var root = document.documentElement;
    var theme = read('morvanta.theme');
    if (theme !== 'light' && theme !== 'dark') {
      // Nothing usable stored (or storage refused): follow the system.
      theme = window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    }
    root.setAttribute('data-theme', theme);
    var palette = read('vq.palette.current');
    root.setAttribute('data-palette', /^(teal)$/.test(palette || '') ? palette : 'teal');
  } catch (e) {
    // No document or no media queries: the markup's light theme stays until the interface takes over.
  }
})();
