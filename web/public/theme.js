// Sets the theme before the first paint so the page never flashes the wrong colours.
(function () {
  var theme = 'light';
  try {
    var pref = localStorage.getItem('morvanta.theme');
    if (pref === 'dark' || pref === 'light') theme = pref;
    else if (window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches) theme = 'dark';
  } catch (e) { /* storage blocked: keep the default */ }
  document.documentElement.setAttribute('data-theme', theme);
})();
