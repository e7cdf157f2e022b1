// Calls the native and plug-in commands from a page inside the real window, through the real
// bridge, and checks what the page received. Run by scripts/test-commands-window.sh under a
// private X display and D-Bus session with its own keyring; a printer stand-in listens on
// 127.0.0.1 in this process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/config.h"
#include "framework/plugins/plugins.h"
#include "context/resources.h"
#include "shell/app_builder.h"
#include "shell/fd.h"

namespace {

// The page side of the check. at() turns each call into an object with `ok` and either `value` or
// `error`, so a rejected call does not stop the ones after it. PRINTER_PORT is a placeholder that
// main() fills in before the script is used. The pauses after each navigation give the window time
// to act on it, and the script can return its results only if the page it runs in was not
// replaced.
const char* kScript = R"JS(
const b = window.__palvento;
const at = async (f) => { try { return { ok: true, value: await f() }; } catch (e) { return { ok: false, error: String(e && e.message || e) }; } };
const out = {};
out.get0 = await at(() => b.invoke('vault_get', {}));
out.set = await at(() => b.invoke('vault_set', { secret: 'refresh-1' }));
out.get1 = await at(() => b.invoke('vault_get', {}));
out.del = await at(() => b.invoke('vault_delete', {}));
out.get2 = await at(() => b.invoke('vault_get', {}));
out.print = await at(() => b.invoke('print_raw', { host: '127.0.0.1', port: PRINTER_PORT, bytes: [27, 64, 72, 105, 10] }));
out.badPort = await at(() => b.invoke('print_raw', { host: '127.0.0.1', port: 65536, bytes: [1] }));
out.notLocal = await at(() => b.invoke('print_raw', { host: '203.0.113.5', port: 9100, bytes: [1] }));
out.start = await at(() => b.invoke('oauth_start', {}));
out.awaitNoKey = await at(() => b.invoke('oauth_await', {}));
out.join = await at(() => b.invoke('plugin:path|join', { paths: ['/tmp', 'x.csv'] }));
out.write = await at(() => b.invoke('plugin:fs|write_file', { path: '/tmp/not-chosen.csv', data: [65] }));
out.openFile = await at(() => b.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }));
out.openPath = await at(() => b.invoke('plugin:opener|open_path', { path: '/etc/passwd' }));
// Navigations of the window: other origins leave for the opener, the counter stays.
const page = location.href;
const settle = () => new Promise((r) => setTimeout(r, 700));
location.href = 'http://127.0.0.1:18999/elsewhere?from=script';
await settle();
const link = document.createElement('a');
link.href = 'http://127.0.0.2:18999/from-link';
document.body.appendChild(link);
link.click();
await settle();
location.href = 'file:///etc/hostname';
await settle();
out.stayed = location.href === page && !!window.__palvento;
// The print frame's inline document still loads.
out.srcdoc = await new Promise((r) => {
  const f = document.createElement('iframe');
  f.setAttribute('sandbox', 'allow-same-origin');
  f.addEventListener('load', () => r(f.contentDocument ? f.contentDocument.body.textContent : null), { once: true });
  f.srcdoc = '<p>slip</p>';
  document.body.appendChild(f);
  setTimeout(() => r('timed out'), 3000);
});
return out;
)JS";

// Keeps the addresses handed to the system's handler instead of starting a browser.
struct RecordingOpener final : fw::plugins::Opener {
  // Kept in order of arrival. The probe compares the whole list, so an address that should have
  // been refused would show up as an extra entry.
  std::vector<std::string> urls;
  std::optional<std::string> open_url(const std::string& url) override {
    urls.push_back(url);
    return std::nullopt;
  }
  std::optional<std::string> open_path(const std::string&) override { return "not opened in this check"; }
  std::optional<std::string> reveal(const std::string&) override { return "not opened in this check"; }
};

// Counted instead of stopping at the first failure, so one run reports every check; any count
// above zero makes the exit status 1.
int failures = 0;
void expect(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

}  // namespace

int main() {
  using fw::Json;
  // The printer stand-in.
  shell::Fd srv(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays zero, so the system picks a free one, and getsockname() below writes the chosen
  // port back into `addr`.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(srv.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(srv.get(), 4) != 0 ||
      ::getsockname(srv.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("printer stand-in");
    return 1;
  }
  // Written by the printer thread without a lock; it may be read only after that thread is joined.
  std::vector<unsigned char> printed;
  std::thread printer([&] {
    pollfd p{srv.get(), POLLIN, 0};
    // Gives up after 30 seconds without a connection, so the join in the probe does not wait for
    // ever when nothing is printed. `printed` then stays empty and the byte comparison fails.
    if (::poll(&p, 1, 30'000) != 1) return;
    shell::Fd c(::accept(srv.get(), nullptr, nullptr));
    unsigned char buf[256];
    // TCP may deliver the ticket in pieces, so reading goes on until the sender closes the
    // connection or an error occurs.
    for (ssize_t n; (n = ::recv(c.get(), buf, sizeof buf, 0)) > 0;) printed.insert(printed.end(), buf, buf + n);
  });

  std::string script = kScript;
  // 12 is the length of the placeholder, and just its first occurrence is replaced. The port is in
  // network byte order in `addr`, hence ntohs().
  script.replace(script.find("PRINTER_PORT"), 12, std::to_string(ntohs(addr.sin_port)));

  fw::AppBuilder builder = palvento::make_app_builder();
  // Shared between the plug-in platform and this function, so the probe can still read the
  // recorded addresses after the platform has been handed over.
  auto opener = std::make_shared<RecordingOpener>();
  fw::plugins::PluginPlatform platform;
  platform.opener = opener;
  for (auto& p : fw::plugins::make_plugins(platform))
    if (p.name == "opener") builder.plugin(std::move(p));  // takes the real one's place
  // The callback captures the locals of main() by reference, which holds because main() is still
  // inside run() when the page answers.
  builder.probe(fw::PageProbe{script, [&](const std::string& text) {
    Json out = Json::parse(text, nullptr, false);
    std::printf("page saw: %s\n", text.c_str());
    // Indexing a missing name gives null, and null equals neither true nor false, so a result the
    // page left out fails its check under both helpers.
    auto ok_value = [&](const char* k, const Json& v) { return out[k]["ok"] == true && out[k]["value"] == v; };
    auto error = [&](const char* k, const std::string& e) { return out[k]["ok"] == false && out[k]["error"] == e; };
    expect(ok_value("get0", nullptr), "vault_get with nothing stored gives null");
    expect(ok_value("set", nullptr) && ok_value("get1", "refresh-1"), "vault_set then vault_get");
    expect(ok_value("del", nullptr) && ok_value("get2", nullptr), "vault_delete then vault_get gives null");
    expect(ok_value("print", nullptr), "print_raw to the printer stand-in");
    expect(error("badPort", "invalid args `port` for command `print_raw`: invalid value: integer `65536`, expected u16"),
           "print_raw port 65536 is refused");
    // The target lies in a block reserved for documentation, so the refusal does not depend on the
    // network the check runs in.
    expect(error("notLocal", "203.0.113.5 is not on your shop's network, so Quorvel will not print to it."),
           "print_raw refuses an address off the shop's network");
    // The port is chosen at run time, so just its type can be checked.
    expect(out["start"]["ok"] == true && out["start"]["value"].is_number_integer(), "oauth_start answers a port");
    expect(error("awaitNoKey", "command oauth_await missing required key expected"), "oauth_await needs expected");
    expect(ok_value("join", "/tmp/x.csv"), "path join");
    expect(error("write", "forbidden path: /tmp/not-chosen.csv"), "write_file outside the chosen paths");
    expect(error("openFile", "Not allowed to open url file:///etc/passwd"), "open_url refuses file:");
    expect(error("openPath", "Not allowed to open path /etc/passwd"), "open_path outside the folders");
    // The order matters: the script sets the location first and clicks the link second. The file
    // address it tries last must not appear.
    expect(opener->urls == std::vector<std::string>{"http://127.0.0.1:18999/elsewhere?from=script",
                                                    "http://127.0.0.2:18999/from-link"},
           "navigations to other origins went to the opener, the file address nowhere");
    expect(out["stayed"] == true, "the counter page stayed in the window");
    expect(out["srcdoc"] == "slip", "the print frame's inline document loads");
    // Joining first makes the thread's writes to `printed` visible here and ensures the ticket has
    // been read to its end.
    printer.join();
    expect(printed == std::vector<unsigned char>{27, 64, 72, 105, 10}, "the printer got exactly the bytes");
    // _Exit() does not flush the standard streams, so without this the report could be lost when
    // the output goes to a pipe or file.
    std::fflush(stdout);
    // Ends the process from inside the callback, with no destructors and no return from run(), so
    // the sign-in listener opened by the script is left to the system to close.
    std::_Exit(failures ? 1 : 0);
  }});
  auto resources = palvento::context::embedded_resources();
  // The resources are captured by value because the closure runs on another thread.
  fw::AppContext ctx = palvento::build_on_context_thread([resources] { return palvento::context::context_closure(resources); });
  auto app = std::move(builder).build(std::move(ctx));
  app->run();
  std::fprintf(stderr, "the window closed before the page answered\n");
  return 1;
}
