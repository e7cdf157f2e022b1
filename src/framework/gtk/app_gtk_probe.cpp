// The smoke probe: its script run once the page has loaded, its result handed back, and the
// answers it gives to its own alert, confirm and prompt dialogs.
#include "framework/gtk/app_gtk.h"
#include "framework/trace.h"

namespace fw {
namespace gtk {

void GtkApp::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  if (start_trace_on()) {
    // Indexed by the WebKitLoadEvent value, so the order must follow that enum: started is 0,
    // finished is 3.
    static constexpr const char* kNames[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
    start_trace(kNames[event]);
  }
  // A probe that starts with the document is injected by add_scripts instead and reports through
  // on_probe_message.
  if (event != WEBKIT_LOAD_FINISHED || !self->setup_.probe || self->setup_.probe->at_document_start) return;
  for (auto& w : self->windows_) {
    if (w->view != view || w->probed) continue;
    // Set before the call, so a reload does not run the probe again in the same window.
    w->probed = true;
    webkit_web_view_call_async_javascript_function(view, self->setup_.probe->script.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, on_probe_done, self);
  }
}

// The injected script has already turned its result into JSON text, so the value is read as a
// plain string; converting it to JSON here would quote it twice.
gboolean GtkApp::on_probe_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  gchar* text = jsc_value_to_string(value);
  std::string out = text ? text : "null";
  g_free(text);
  if (self->setup_.probe->done) self->setup_.probe->done(out);
  return FALSE;
}

// Finishes the call begun in on_load_changed. A script that throws comes back through err and is
// reported as an object with probeError, so done hears of failures too.
void GtkApp::on_probe_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &err);
  std::string out;
  if (v) {
    gchar* j = jsc_value_to_json(v, 0);
    // A result without a JSON form, such as undefined, is reported as "null".
    out = j ? j : "null";
    g_free(j);
    g_object_unref(v);
  } else {
    out = Json({{"probeError", err ? err->message : "unknown"}}).dump();
    if (err) g_error_free(err);
  }
  if (self->setup_.probe->done) self->setup_.probe->done(out);
}

gboolean GtkApp::on_probe_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  std::string message = webkit_script_dialog_get_message(dialog);
  // Dialogs without this prefix return FALSE and get WebKit's own handling.
  if (message.rfind("palvento-smoke:", 0) != 0) return FALSE;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      // Confirms unless the message contains "[no]": "palvento-smoke: delete? [no]" answers false.
      webkit_script_dialog_confirm_set_confirmed(dialog, message.find("[no]") == std::string::npos);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      webkit_script_dialog_prompt_set_text(dialog, "typed answer");
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace gtk
}  // namespace fw
