// Our scheme: the web context that registers it, and the embedded pages served through it.
#include <libsoup/soup.h>

#include "framework/key.h"
#include "framework/gtk/app_gtk.h"
#include "framework/trace.h"

namespace fw {
namespace gtk {

// Must run before any window opens, since the views are created on web_context_ and load their
// pages through the scheme registered here.
void GtkApp::create_web_context() {
  const auto& id = setup_.context.identity.identifier;
  // Fixed folders under the user's data and cache homes: the interface's storage lives here.
  std::string data_dir = std::string(g_get_user_data_dir()) + "/" + id;
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + id;
  // Both names are base directories; WebKit makes its own subfolders for each kind of storage
  // below them.
  data_manager_ = GPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_ = GPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
  webkit_web_context_register_uri_scheme(web_context_.get(), kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(web_context_.get());
  // Secure makes WebKit treat these pages like https ones, CORS-enabled lets cross-origin requests
  // to the scheme be made under CORS rules, and local keeps non-local pages from linking to or
  // loading its addresses.
  webkit_security_manager_register_uri_scheme_as_secure(sm, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kScheme);
  webkit_security_manager_register_uri_scheme_as_local(sm, kScheme);
}

// Runs on the main thread, hands the reading to the pool and returns; WebKit waits for the request
// to be finished later.
void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  std::string path = request_path(webkit_uri_scheme_request_get_uri(request));
  start_trace("asked:" + path);
  // An empty path ends the request with an error, without involving a worker. The error stays ours
  // to free.
  if (path.empty()) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not on this origin");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // Decompression runs on a worker; the answer is given on the main loop.
  auto req = std::make_shared<GPtr<WebKitURISchemeRequest>>(GPtr<WebKitURISchemeRequest>::ref(request));
  // The captured reference keeps the request alive until finish() has answered it.
  self->runtime_.pool().submit([self, req, path] {
    std::vector<std::string> nonces;
    // One fresh nonce for each script that add_scripts injected: the bridge, the opener script and
    // one plug-in script make injected_ 3, so three nonces are drawn for every request.
    for (int i = 0; i < self->injected_; ++i) nonces.push_back(random_base64(16));
    auto resp = std::make_shared<SchemeResponse>(serve(self->setup_.context, path, nonces));
    start_trace("read:" + path);
    // The response is shared so that copying the closure does not copy the body; finish() then
    // moves it out.
    post_to_main([req, resp, path] {
      finish(req->get(), std::move(*resp));
      start_trace("served:" + path);
    });
  });
}

// Hands the body to WebKit without copying it: GBytes points into a heap string that its free
// function deletes when the last reference goes.
void GtkApp::finish(WebKitURISchemeRequest* request, SchemeResponse r) {
  auto body = std::make_unique<std::string>(std::move(r.body));
  gsize len = body->size();
  // Pointer and length are read before the call below, because release() empties body and the
  // order in which arguments are evaluated is not fixed.
  const char* bytes_ptr = body->data();
  GBytes* bytes = g_bytes_new_with_free_func(bytes_ptr, len,
                                             [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
                                             body.release());
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference, so the bytes live as long as WebKit reads from it.
  g_bytes_unref(bytes);
  GPtr<WebKitURISchemeResponse> resp(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(len)));
  webkit_uri_scheme_response_set_status(resp.get(), static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(resp.get(), r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [k, v] : r.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(resp.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, resp.get());
}

}  // namespace gtk
}  // namespace fw
