#include "framework/page_scripts.h"

#include "framework/command.h"
#include "framework/events.h"

namespace fw {

std::string bridge_script(const std::string& key) {
  return std::string(R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__palvento')) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.palvento;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var key = )JS") + Json(key).dump() + R"JS(;
  function invoke(command, args) {
    return post({ key: key, command: String(command), args: args === undefined || args === null ? {} : args });
  }
  Object.defineProperty(window, '__palvento', {
    value: Object.freeze({ invoke: invoke }), enumerable: false, configurable: false, writable: false
  });
})();
)JS";
}

std::string opener_script() {
  return R"JS((function () {
  'use strict';
  var bridge = window.__palvento;
  if (!bridge) return;
  var SCHEMES = { 'http:': 1, 'https:': 1, 'mailto:': 1, 'tel:': 1 };
  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (el && el.nodeType === 1 && (el.localName === 'a' || el.localName === 'area') &&
          el.hasAttribute('href')) return el;
    }
    return null;
  }
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = linkOf(event);
    if (!link || !link.href) return;
    var newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    var protocol;
    try { protocol = new URL(link.href).protocol; } catch (e) { return; }
    if (!SCHEMES[protocol]) return;
    event.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: link.href }).catch(function (e) {
      console.error(e && e.message ? e.message : e);
    });
  });
})();
)JS";
}

std::string event_script(const std::string& name, const Json& payload) {
  auto text = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
  return "window.dispatchEvent(new CustomEvent(" + text(name) + ", { detail: " + text(payload) + " }));";
}

}  // namespace fw
