/*
 * Performs one blocking GET per call on a fresh libcurl easy handle and turns the outcome into an
 * HttpResponse. While curl_easy_perform runs, it hands each chunk to on_data, which collects the
 * body in a Sink on get's stack, applies the size limit and reports progress. Afterwards the size
 * flag, the curl result and the status are tested in that order, and the body is handed over only
 * when all three pass.
 */
#include "framework/plugins/http_curl.h"

#include <curl/curl.h>

#include <mutex>

namespace fw::plugins {
namespace {

struct Sink {
  CURL* curl;
  const HttpGet* req;
  std::string body;
  bool too_big = false;
  bool started = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  std::size_t len = size * n;
  // A max_bytes of 0 means no limit. The test comes before the append, so the body never grows
  // past the limit: with max_bytes 10 and 8 bytes held, a chunk of 3 is refused.
  if (s->req->max_bytes && s->body.size() + len > s->req->max_bytes) {
    s->too_big = true;
    return 0;  // ends the transfer
  }
  s->body.append(data, len);
  if (s->req->progress) {
    curl_off_t total = -1;
    curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // curl gives -1 when no length was announced, which becomes an empty total.
    s->req->progress(total >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total)) : std::nullopt, len);
  }
  return len;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

class CurlClient final : public HttpClient {
 public:
  CurlClient() {
    static std::once_flag once;
    // The global set-up runs once per process, however many clients are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  HttpResponse get(const HttpGet& req) override {
    HttpResponse out;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
      out.error = "the download could not start";
      return out;
    }
    Sink sink{curl.get(), &req, {}, false, false};
    const char* protocols = req.allow_plain_http ? "http,https" : "https";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    // A redirect never leaves https, so plain http stays on the loopback address first asked.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts, which matters because get runs on worker
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);   // a transfer that stalls for a minute ends
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Palvento-updater");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    // Tested before rc: the 0 returned by on_data makes curl report a write error, which would
    // hide the real reason.
    if (sink.too_big) {
      out.error = "the download is larger than allowed";
      return out;
    }
    if (rc != CURLE_OK) {
      out.error = std::string("the download failed: ") + curl_easy_strerror(rc);
      return out;
    }
    if (out.status != 200) {  // curl reports success for any answer, 404 included
      out.error = "the update server answered " + std::to_string(out.status);
      return out;
    }
    out.ok = true;
    out.body = std::move(sink.body);
    return out;
  }
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_client() { return std::make_unique<CurlClient>(); }

}  // namespace fw::plugins
