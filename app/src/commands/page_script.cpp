/*
 * Builds the script injected into pages from a fixed template by filling in the native post
 * function name, the invoke key and the drag attribute as JSON string literals. The script exits
 * early when the native function is missing or the internals object already exists. Otherwise it
 * defines a frozen, non-configurable internals object whose invoke wraps each call in a promise
 * and passes its resolve and reject to the native function. It also routes alert, confirm and
 * drag-region presses through invoke.
 */
#include "commands/page_script.h"

namespace vt {
namespace {

// @KEY@, @POST@ and @DRAG@ are filled in as JSON string literals.
constexpr std::string_view kTemplate = R"JS((function () {
  'use strict';
  var post = window[@POST@];
  if (typeof post !== 'function' || window.__VT_INTERNALS__) return;
  var key = @KEY@;
  var callbacks = new Map();
  var nextCallback = 1;
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      post(key, String(cmd), JSON.stringify(args === undefined ? {} : args), resolve, reject);
    });
  }
  function ignore() {}
  Object.defineProperty(window, '__VT_INTERNALS__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: function (fn) {
        var id = nextCallback++;
        callbacks.set(id, fn);
        return id;
      },
      unregisterCallback: function (id) { callbacks.delete(id); },
      runCallback: function (id, data) {
        var fn = callbacks.get(id);
        if (fn) fn(data);
      }
    }),
    writable: false, configurable: false, enumerable: false
  });
  window.alert = function (message) {
    invoke('plugin:dialog|message', { message: String(message), kind: 'info' }).catch(ignore);
  };
  window.confirm = function (message) {
    return invoke('plugin:dialog|message',
                  { message: String(message), kind: 'info', buttons: 'OkCancel' });
  };
  document.addEventListener('mousedown', function (e) {
    var t = e.target;
    if (e.button !== 0 || !(t instanceof Element) || !t.hasAttribute(@DRAG@)) return;
    var cmd = e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    invoke(cmd).catch(ignore);
  }, true);
})();
)JS";

// Only the first occurrence of a mark is replaced; each mark appears once in the template.
void replace(std::string& text, std::string_view mark, const std::string& with) {
  auto at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), with);
}

}  // namespace

std::string invoke_page_script(const InvokeKey& key) {
  std::string script(kTemplate);
  replace(script, "@POST@", nlohmann::json(kNativePostName).dump());
  // dump() adds the quotes and escapes, so the key text lands in the script as a single string
  // literal.
  replace(script, "@KEY@", nlohmann::json(key.text()).dump());
  replace(script, "@DRAG@", nlohmann::json(kDragRegionAttribute).dump());
  return script;
}

}  // namespace vt
