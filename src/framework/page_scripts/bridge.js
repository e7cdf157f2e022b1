// The bridge object of a served page: window.__palvento.invoke(command, args) -> Promise.
// The key stays inside this closure; the shell writes it in place of the marker below.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__palvento')) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.palvento;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var key = "__PALVENTO_BRIDGE_KEY__";
  function invoke(command, args) {
    return post({ key: key, command: String(command), args: args === undefined || args === null ? {} : args });
  }
  Object.defineProperty(window, '__palvento', {
    value: Object.freeze({ invoke: invoke }), enumerable: false, configurable: false, writable: false
  });
})();
