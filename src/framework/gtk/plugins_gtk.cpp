/*
 * Implements the save dialog and the opener on GTK and GIO. Saving is asynchronous: the call
 * builds and shows the dialog, parks the caller's callback on the heap and returns, and the
 * response handler later reports a path or nothing and releases both. The opener's calls return at
 * once with an error text or nullopt. Revealing a file also starts a D-Bus call whose answer
 * arrives later, so the outcome of that call cannot reach the caller.
 */
#include "framework/gtk/plugins_gtk.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cctype>

namespace fw::gtk {
namespace {

// Takes ownership of `err`, which may be null. The message is copied into the result before the
// error is freed.
std::string take_error(GError* err, const char* what) {
  std::string s = std::string(what) + ": " + (err ? err->message : "unknown failure");
  if (err) g_error_free(err);
  return s;
}

// Pattern "*.csv" matching any letter case, as files from other systems are often named.
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  for (char c : ext) {
    // "7z" becomes "*.7[zZ]": letters turn into a two-case set and other characters stay as they
    // are. The casts are needed because the cctype functions are undefined for negative char
    // values.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      p += '[';
      p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      p += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      p += ']';
    } else {
      p += c;
    }
  }
  return p;
}

struct PendingSave {
  std::function<void(std::optional<std::string>)> done;
};

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the pointer released in save, so the callback object is freed when this handler
  // returns.
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The name can be null even after an accept, for instance when the choice has no local path.
    // The callback then gets nullopt, just as it does on cancel.
    if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = f;
      g_free(f);
    }
  }
  g_object_unref(dialog);  // the reference taken at creation
  pending->done(std::move(chosen));
}

class NativeSaveDialog final : public plugins::SaveDialog {
 public:
  void save(const plugins::SaveOptions& options, void* parent_window,
            std::function<void(std::optional<std::string>)> done) override {
    GtkWindow* parent = parent_window ? GTK_WINDOW(parent_window) : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.empty() ? "Save" : options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
        "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (options.default_path && !options.default_path->empty()) {
      const std::string& p = *options.default_path;
      // "/home/a/report.csv" splits at index 7 into the folder "/home/a" and the name
      // "report.csv". A path without a slash only suggests a name.
      auto slash = p.rfind('/');
      if (slash == std::string::npos) {
        gtk_file_chooser_set_current_name(chooser, p.c_str());
      } else {
        // For "/report.csv" the slash is at 0 and the substring would be empty, so the root is
        // named explicitly.
        std::string dir = slash == 0 ? "/" : p.substr(0, slash);
        // A folder that does not exist is skipped, and the suggested name is still set.
        if (g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.c_str());
        gtk_file_chooser_set_current_name(chooser, p.substr(slash + 1).c_str());
      }
    }
    for (const auto& f : options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
    }
    // Owned by the response handler from here on.
    PendingSave* pending = std::make_unique<PendingSave>(PendingSave{std::move(done)}).release();
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }
};

// Completes the ShowItems call started by reveal. `data` is the folder's URI, owned by this
// handler and freed on both outcomes.
void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  char* folder_uri = static_cast<char*>(data);
  GError* err = nullptr;
  GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &err);
  if (v) {
    // Only the success of the call matters; the reply's content is not read.
    g_variant_unref(v);
  } else {
    // No file manager answers the standard interface: open the folder instead.
    g_error_free(err);
    g_app_info_launch_default_for_uri(folder_uri, nullptr, nullptr);
  }
  g_free(folder_uri);
}

class GioOpener final : public plugins::Opener {
 public:
  std::optional<std::string> open_url(const std::string& url) override {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) return take_error(err, "Failed to open url");
    return std::nullopt;
  }

  std::optional<std::string> open_path(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* err = nullptr;
    bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
    g_free(uri);
    if (!ok) return take_error(err, "Failed to open path");
    return std::nullopt;
  }

  std::optional<std::string> reveal(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    GFile* parent = g_file_get_parent(file);
    char* uri = g_file_get_uri(file);
    // The root directory has no parent, so its own URI then stands for the folder. Either way the
    // string is a separate allocation from `uri`, and the two are freed independently.
    char* folder_uri = parent ? g_file_get_uri(parent) : g_strdup(uri);
    if (parent) g_object_unref(parent);
    g_object_unref(file);
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus) {
      g_error_free(err);
      bool ok = g_app_info_launch_default_for_uri(folder_uri, nullptr, &err);
      g_free(uri);
      g_free(folder_uri);
      if (!ok) return take_error(err, "Failed to show the file in its folder");
      return std::nullopt;
    }
    const char* items[] = {uri, nullptr};
    // "^as" copies the null-terminated array into the variant, which is why `uri` can be freed
    // right after the call. `folder_uri` must stay alive for on_show_items. The wait for an answer
    // is limited to 5000 ms.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items, folder_uri);
    g_free(uri);
    g_object_unref(bus);
    return std::nullopt;
  }
};

}  // namespace

std::shared_ptr<plugins::SaveDialog> make_save_dialog() { return std::make_shared<NativeSaveDialog>(); }
std::shared_ptr<plugins::Opener> make_opener() { return std::make_shared<GioOpener>(); }

}  // namespace fw::gtk
