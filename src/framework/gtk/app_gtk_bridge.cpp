// The bridge on this backend: the scripts each page gets, and page calls answered through the
// script message handler.
#include "framework/page_scripts.h"
#include "framework/gtk/app_gtk.h"

namespace fw {
namespace gtk {
namespace {

constexpr const char kProbeHandler[] = "palventoProbe";

// Answers one page call. Rejects in its destructor when nobody answered, so a dropped call
// never looks like success to the page. Lives and dies on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* ctx, std::string command)
      : reply_(webkit_script_message_reply_ref(reply)), ctx_(GPtr<JSCContext>::ref(ctx)), command_(std::move(command)) {}
  ~PendingReply() {
    if (!answered_) answer(Outcome::failure(command_ + " ended without an answer"));  // never a silent success
    webkit_script_message_reply_unref(reply_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const Outcome& o) {
    if (answered_) return;
    answered_ = true;
    if (o.ok) {
      std::string text = o.value.dump(-1, ' ', false, Json::error_handler_t::replace);
      GPtr<JSCValue> v(jsc_value_new_from_json(ctx_.get(), text.c_str()));
      if (v) {
        webkit_script_message_reply_return_value(reply_, v.get());
        return;
      }
      webkit_script_message_reply_return_error_message(reply_, "the answer could not be read");
    } else {
      webkit_script_message_reply_return_error_message(reply_, o.error.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  GPtr<JSCContext> ctx_;
  std::string command_;
  bool answered_ = false;
};

// Deletes on the main thread wherever the last reference goes.
std::shared_ptr<PendingReply> share_on_main(std::unique_ptr<PendingReply> p) {
  return std::shared_ptr<PendingReply>(p.release(), [](PendingReply* r) {
    if (on_main_thread()) {
      std::unique_ptr<PendingReply> own(r);
    } else {
      post_to_main([r] { std::unique_ptr<PendingReply> own(r); });
    }
  });
}

}  // namespace

// A window that may call nothing (the customer screen) gets neither the bridge nor its key, nor
// the plug-ins' page scripts; only the smoke probe, while it runs.
void GtkApp::add_scripts(WebKitUserContentManager* ucm, bool with_bridge) {
  // Only pages on our own origin (and the development server) get the bridge and its key.
  std::string own = std::string(kOrigin) + "/*";
  std::vector<std::string> allow{own};
  if (!setup_.context.dev_url.empty()) allow.push_back(setup_.context.dev_url + "*");
  std::vector<const char*> allow_c;
  for (auto& a : allow) allow_c.push_back(a.c_str());
  allow_c.push_back(nullptr);
  auto add = [&](const std::string& src) {
    WebKitUserScript* s = webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_c.data(), nullptr);
    webkit_user_content_manager_add_script(ucm, s);
    webkit_user_script_unref(s);
  };
  if (with_bridge) {
    add(bridge_script(setup_.key));
    injected_ = 1;
  }
  if (setup_.probe && setup_.probe->at_document_start) {
    // The probe posts its own result; the shell never answers it.
    add("(async () => {" + setup_.probe->script + "\n})().then((v) => JSON.stringify(v), (e) => JSON.stringify({ probeError: String(e) }))"
        ".then((t) => window.webkit.messageHandlers." + std::string(kProbeHandler) + ".postMessage(t));");
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kProbeHandler, nullptr);
    g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + kProbeHandler).c_str(),
                     G_CALLBACK(on_probe_message), this);
  }
  if (!with_bridge) return;
  for (const auto& p : setup_.plugins.all()) {
    if (p.name == "opener") {
      add(opener_script());
      ++injected_;
    }
    for (const auto& src : p.page_scripts) {
      add(src);
      ++injected_;
    }
  }
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkApp* self = w->app;
  gchar* json = jsc_value_to_json(value, 0);
  std::string text = json ? json : "";
  g_free(json);
  auto pending = share_on_main(std::make_unique<PendingReply>(reply, jsc_value_get_context(value), "the command"));
  Reply answer = [pending](Outcome o) {
    if (on_main_thread()) {
      pending->answer(o);
    } else {
      post_to_main([pending, o = std::move(o)] { pending->answer(o); });
    }
  };
  CallOrigin origin{w->config.label, webkit_web_view_get_uri(w->view) ? webkit_web_view_get_uri(w->view) : ""};
  self->bridge_->dispatch(text, origin, std::move(answer));
  return TRUE;
}

}  // namespace gtk
}  // namespace fw
