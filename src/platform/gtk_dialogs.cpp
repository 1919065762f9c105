/*
 * Shows GTK file choosers and message dialogs on the main thread and hands their answers back to
 * the caller. pickFiles and tell queue their dialog through onMainThread and return at once, while
 * ask blocks its calling thread on a promise until the dialog's response fills it. Each file
 * dialog and its answer callback live in a heap ShownFileDialog; its response handler takes that
 * object back and deletes it, then runs the answer on a detached thread. Message callbacks are
 * heap copies that the response handler frees after calling them once.
 */
#include "platform/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <thread>

#include "incoming/file_sources.h"
#include "lib/process.h"
#include "platform/gobject_ptr.h"

namespace qv::shell {

namespace {

// Case-insensitive glob of an extension: "xlsx" gives "*.[xX][lL][sS][xX]".
std::string extensionPattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // Only ASCII lower-case letters get a bracket pair; digits, upper case and other characters
    // are copied as they are, so "7z" gives "*.7[zZ]".
    if (c >= 'a' && c <= 'z') {
      pattern += '[';
      pattern += c;
      pattern += static_cast<char>(c - 'a' + 'A');
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

FileDialogAnswer chosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // The list and each URI string are newly allocated for the caller and are freed together below.
  GSList* uris = gtk_file_chooser_get_uris(chooser);
  for (GSList* item = uris; item != nullptr; item = item->next) {
    // A file the portal hands over by a non-local URL is not a local file.
    if (auto path = fileUrlToPath(static_cast<const char*>(item->data))) paths.push_back(std::move(*path));
  }
  g_slist_free_full(uris, g_free);
  // An accepted dialog always gives a list, which is empty when no chosen file was local; only a
  // dialog that was not accepted gives no list.
  return paths;
}

// A file dialog on the screen: the dialog itself, which nothing else holds,
// and what is done with the answer. It ends when the dialog answers.
struct ShownFileDialog {
  GObjectPtr<GtkFileChooserNative> dialog;
  std::function<void(FileDialogAnswer)> onAnswer;
};

void showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogAnswer)> onAnswer) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  // Open is the default for any kind other than Folder or Save.
  if (request.kind == FileDialogRequest::Kind::Folder) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  if (request.kind == FileDialogRequest::Kind::Save) action = GTK_FILE_CHOOSER_ACTION_SAVE;
  // The ShownFileDialog holds the only reference to the dialog, and nothing else frees it; it
  // lives until the response handler deletes it.
  auto* shown = new ShownFileDialog{GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
                                        request.title.empty() ? nullptr : request.title.c_str(), nullptr, action,
                                        nullptr, nullptr)),
                                    std::move(onAnswer)};
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown->dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
  if (request.filter) {
    // A floating reference, which the chooser sinks.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter->name.c_str());
    for (const std::string& extension : request.filter->extensions) {
      gtk_file_filter_add_pattern(filter, extensionPattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (request.kind == FileDialogRequest::Kind::Save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.proposedName.c_str());
  }
  g_signal_connect(shown->dialog.get(), "response",
                   G_CALLBACK(+[](GtkNativeDialog* native, gint response, ShownFileDialog* data) {
                     // The handler takes back ownership of the ShownFileDialog, which is deleted
                     // when the handler returns.
                     std::unique_ptr<ShownFileDialog> answered(data);
                     FileDialogAnswer answer;
                     // Cancel, close and any other response leave the answer empty.
                     if (response == GTK_RESPONSE_ACCEPT) answer = chosenPaths(GTK_FILE_CHOOSER(native));
                     // The dialog has answered: it goes.
                     answered->dialog.reset();
                     // What follows the answer runs on a thread of its own.
                     spawnDetached([answer = std::move(answer), run = std::move(answered->onAnswer)] { run(answer); });
                   }),
                   shown);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown->dialog.get()));
}

GtkWidget* messageDialog(const MessageRequest& request) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GtkDialogFlags(0),
                             request.kind == MessageRequest::Kind::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                             GTK_BUTTONS_NONE, "%s", request.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons[i].c_str(), static_cast<gint>(i));
  }
  // Each button's response is its index; a dialog closed without a button sends a negative
  // response, which becomes no answer.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  return dialog;
}

// Shows the message and hands the answer (button index, or nothing when the
// dialog was closed) to `done` on the main thread.
void showMessage(const MessageRequest& request, std::function<void(std::optional<std::size_t>)> done) {
  GtkWidget* dialog = messageDialog(request);
  // The signal can carry only a raw pointer, so the callback is moved to the heap; the handler
  // deletes it after its single call.
  auto* callback = new std::function<void(std::optional<std::size_t>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(std::optional<std::size_t>)>> finish(
                         static_cast<std::function<void(std::optional<std::size_t>)>*>(data));
                     // The dialog is destroyed before `finish` runs, so the callback never sees it
                     // on the screen.
                     gtk_widget_destroy(GTK_WIDGET(self));
                     (*finish)(response >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(response))
                                             : std::nullopt);
                   }),
                   callback);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

namespace {
// Recorded while the program's statics are initialised; onMainThread treats that thread as the one
// that runs the default main context.
const std::thread::id kMainThread = std::this_thread::get_id();
}  // namespace

void onMainThread(std::function<void()> job) {
  GMainContext* context = g_main_context_default();
  // On the main thread the job runs at once, before onMainThread returns.
  if (std::this_thread::get_id() == kMainThread) {
    job();
    return;
  }
  // From any other thread the job is queued on the default context; the destroy notify deletes the
  // heap copy after it runs, or when the source is dropped without running.
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkDialogs::pickFiles(FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) {
  onMainThread([request = std::move(request), onAnswer = std::move(onAnswer)]() mutable {
    showFileDialog(request, std::move(onAnswer));
  });
}

std::optional<std::size_t> GtkDialogs::ask(MessageRequest request) {
  auto answer = std::make_shared<std::promise<std::optional<std::size_t>>>();
  std::future<std::optional<std::size_t>> result = answer->get_future();
  onMainThread([request = std::move(request), answer] {
    showMessage(request, [answer](std::optional<std::size_t> chosen) { answer->set_value(chosen); });
  });
  // Blocks the calling thread until the dialog's response sets the promise.
  return result.get();
}

void GtkDialogs::tell(MessageRequest request) {
  // The answer is discarded, and the caller does not wait for the dialog.
  onMainThread([request = std::move(request)] { showMessage(request, [](std::optional<std::size_t>) {}); });
}

}  // namespace qv::shell
