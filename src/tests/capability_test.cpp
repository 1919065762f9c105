/*
 * Tests the main window's capability: which IPC commands the page may call, which URLs the opener
 * accepts, glob matching, and the service commands as they run through dispatch. checkCommand and
 * checkOpenerUrl return nullopt when they allow a call, and the refusal message otherwise.
 * ServiceRun wires a ServiceHost with recording callbacks into CommandBodies and collects each
 * reply. The last tests can therefore see what was opened, which dialogs were asked for and what
 * the page got back, in order.
 */
#include "capability.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "lib/invoke_handler.h"
#include "lib/service_commands.h"

namespace qv {
namespace {

TEST(Capability, WhichCommandsThePageMayCall) {
  const config::Capability& capability = config::mainWindowCapability();
  const struct {
    const char* command;
    // Matching is exact: commands outside the granted set are refused, as is a plugin name that
    // differs only in case.
    bool granted;
  } cases[] = {
      {"plugin:opener|open_url", true},
      {"plugin:dialog|open", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|inner_size", true},
      {"plugin:event|listen", true},
      {"plugin:app|version", true},
      {"plugin:dialog|save", false},
      {"plugin:dialog|message", false},
      {"plugin:dialog|ask", false},
      {"plugin:dialog|confirm", false},
      {"plugin:opener|open_path", false},
      {"plugin:opener|reveal_item_in_dir", false},
      {"plugin:window|set_size", false},
      {"plugin:window|close", false},
      {"plugin:window|maximize", false},
      {"plugin:window|set_focus", false},
      {"plugin:webview|create_webview", false},
      {"plugin:updater|check", false},
      {"plugin:window-state|save_window_state", false},
      {"plugin:Window|inner_size", false},
  };
  for (const auto& c : cases) {
    // The arguments are the window label and whether the page is the application's own, followed
    // by the full command name.
    const std::optional<std::string> refused = config::checkCommand(capability, "main", true, c.command);
    // !refused is true when checkCommand returned nullopt, that is, when the command is granted.
    EXPECT_EQ(!refused, c.granted) << c.command;
    if (refused) {
      EXPECT_EQ(*refused, std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
  // Another window, or a page that is not the application's own, gets nothing.
  EXPECT_EQ(config::checkCommand(capability, "other", true, "plugin:dialog|open"),
            "Command plugin:dialog|open not allowed by ACL");
  // Here a value means refused: with the page flag false, even a granted command gets an error.
  EXPECT_TRUE(config::checkCommand(capability, "main", false, "plugin:app|version"));
}

TEST(Capability, TheOpenersScope) {
  const config::Capability& capability = config::mainWindowCapability();
  const struct {
    const char* url;
    // The web cases need https and the exact lowercase host or a subdomain of it, with no port and
    // with at least a "/" path. Any other scheme but mailto is refused.
    bool allowed;
  } cases[] = {
      {"https://quorvane.com/docs", true},
      {"https://quorvane.com/", true},
      {"https://quorvane.com/a/b?q=1#top", true},
      {"https://app.quorvane.com/settings", true},
      {"mailto:support@quorvane.com", true},
      {"http://quorvane.com/docs", false},
      {"https://quorvane.com", false},
      {"https://Quorvane.com/docs", false},
      {"https://quorvane.com:443/docs", false},
      {"https://quorvane.com.evil.example/docs", false},
      {"https://evil.example/https://quorvane.com/", false},
      {"https://example.com/", false},
      {"tel:+15550100", false},
      {"file:///etc/passwd", false},
      // Mail links within the scope, with no header field but to, cc, bcc,
      // subject and body, whose names are read percent-decoded in any case.
      {"mailto:a@b?subject=Appeal&body=line%0D%0Abreak", true},
      {"mailto:a@b?subject=attach%20this", true},
      {"mailto:a@b?To=c@d&CC=e@f&bcc=g@h&Subject=s&BODY=b", true},
      {"mailto:a@b?%73ubject=x", true},
      {"mailto:a@b?subject=x&", true},
      {"mailto:a@b?attached=1", false},
      {"mailto:a@b?in-reply-to=%3Cid@b%3E", false},
      {"mailto:a@b?attach=/etc/passwd", false},
      {"mailto:a@b?subject=x&attachment=file:///home/biller/.ssh/id_rsa", false},
      {"mailto:a@b?ATTACH=/etc/passwd", false},
      {"mailto:a@b?%61ttach=/etc/passwd", false},
      {"mailto:a@b?attach%00=/etc/passwd", false},
      {"mailto:a@b?attach%3D/etc/passwd", false},
      {"mailto:a@b?subject%00=x", false},
      {"mailto:a@b?subject=x;attach=/etc/passwd", false},
      {"mailto:a@b?subject=x?attachment=/etc/passwd", false},
      {"mailto:a@b?%20attach%20=/etc/passwd", false},
      // A line break in the address or in a to, cc, bcc or subject value, raw
      // or percent-encoded, would start a header line of its own; only the
      // body may break lines.
      {"mailto:a@b.c?subject=hi%0D%0ABcc:x@evil.example", false},
      {"mailto:a@b.c?cc=x@y.z%0ABcc:x@evil.example", false},
      {"mailto:a@b.c?bcc=x@y.z%0d%0abcc:x@evil.example", false},
      {"mailto:a@b.c?to=x@y.z%0DBcc:x@evil.example", false},
      {"mailto:a@b.c%0ABcc:x@evil.example", false},
      {"mailto:a@b.c?SUBJECT=hi%0aBcc:x@evil.example", false},
      {"mailto:a@b.c?subject=hi&body=one%0D%0Atwo&cc=x@y.z", true},
      {"mailto:a@b.c?subject=100%25%20done%20%0Dx", false},
      {"mailto:a@b.c?subject=%250A", true},
      // A control or format character, or a line or paragraph separator,
      // anywhere refuses the address, as do bytes that are not UTF-8.
      {"https://quorvane.com/docs\nhttps://evil.example/", false},
      {"https://quorvane.com/docs\r", false},
      {"mailto:a@b?subject=x\nBcc: c@d", false},
      {"https://quorvane.com/\t", false},
      {"https://quorvane.com/\x7f", false},
      {"https://quorvane.com/\xc2\x85", false},
      {"https://quorvane.com/a\u2028b", false},
      {"https://quorvane.com/a\u2029b", false},
      {"https://quorvane.com/\u202Efdp.exe", false},
      {"mailto:a@b?subject=\u202Ex", false},
      {"https://quorvane.com/do\u200Bcs", false},
      {"https://quorvane.com/\uFEFF", false},
      {"https://quorvane.com/\U000E0041", false},
      {"https://quorvane.com/\xff", false},
      {"https://quorvane.com/\xed\xa0\x80", false},
      {"https://quorvane.com/caf\xc3\xa9", true},
      {"https://quorvane.com/a\u00A0b", true},
      {"https://quorvane.com/\U0001F600", true},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> refused = config::checkOpenerUrl(capability, c.url);
    // Dumping the URL as JSON escapes control characters, so a failure message stays on one line.
    EXPECT_EQ(!refused, c.allowed) << nlohmann::json(c.url).dump();
    if (refused) {
      // The refusal message repeats the URL exactly as it was given.
      EXPECT_EQ(*refused, std::string("Not allowed to open url ") + c.url);
    }
  }
}

// Every code point the opener refuses, against GLib's character types: the
// control (Cc) and format (Cf) characters and the line and paragraph
// separators (Zl, Zp) are refused, every other character is opened.
TEST(Capability, TheOpenerRefusesExactlyControlAndFormatCharacters) {
  const config::Capability& capability = config::mainWindowCapability();
  std::vector<std::string> mismatched;
  // Every code point up to 0x10FFFF, the highest in Unicode, is tried in the path of an otherwise
  // accepted URL.
  for (gunichar c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates have no UTF-8 form
    char encoded[8] = {};
    // g_unichar_to_utf8 returns the number of bytes it wrote (1 to 4), which serves as the
    // string's length.
    const std::string url = "https://quorvane.com/" + std::string(encoded, g_unichar_to_utf8(c, encoded));
    const GUnicodeType type = g_unichar_type(c);
    const bool refusable = type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT ||
                           type == G_UNICODE_LINE_SEPARATOR || type == G_UNICODE_PARAGRAPH_SEPARATOR;
    const bool refused = config::checkOpenerUrl(capability, url).has_value();
    // Mismatches are kept as numbers, so the report does not print the characters themselves.
    if (refused != refusable) mismatched.push_back(std::to_string(c));
  }
  EXPECT_EQ(mismatched, std::vector<std::string>{});
}

TEST(Capability, GlobsMatchTheWholeText) {
  EXPECT_TRUE(config::globMatch("a*", "a"));
  EXPECT_TRUE(config::globMatch("*b*", "abc/?#"));
  EXPECT_TRUE(config::globMatch("a*c*e", "abcdcde"));
  EXPECT_FALSE(config::globMatch("a*c", "abcd"));
  EXPECT_FALSE(config::globMatch("abc", "ab"));
  // The pattern must cover the whole text; '*' matches any run, including an empty one and '/',
  // while '?' matches only itself.
  EXPECT_FALSE(config::globMatch("a?c", "abc"));
}

// The service commands through the dispatcher, as the page calls them.
struct ServiceRun {
  std::vector<std::string> opened;
  std::vector<shell::FileDialogRequest> dialogs;
  std::function<void(shell::FileDialogAnswer)> answer;
  std::vector<shell::IpcReply> replies;

  // Each call builds a fresh host and bodies. Only answer, the continuation of the latest dialog,
  // lasts between calls, so each dialog must be answered before the next dialog call replaces it.
  void call(const std::string& command, const char* args) {
    shell::ServiceHost host;
    host.openUrl = [this](const std::string& url) { opened.push_back(url); };
    // The continuation is stored, not called, so the test chooses when and how the user answers.
    host.pickFiles = [this](shell::FileDialogRequest request, std::function<void(shell::FileDialogAnswer)> then) {
      dialogs.push_back(std::move(request));
      answer = std::move(then);
    };
    host.startDragging = [] {};
    host.toggleMaximize = [] {};
    shell::CommandBodies bodies;
    // host is captured by value because it is local to call; its own lambdas capture this, so the
    // ServiceRun must outlive any stored answer.
    bodies.serviceCommand = [host](const shell::IpcRequest& request, const shell::Resolver& resolve) {
      return shell::serviceCommand(request, host, resolve);
    };
    shell::IpcRequest request;
    request.command = command;
    request.args = nlohmann::json::parse(args);
    shell::dispatch(request, bodies, [this](shell::IpcReply reply) { replies.push_back(std::move(reply)); });
  }
};

TEST(ServiceCommands, TheOpenerOpensOnlyWithinItsScope) {
  ServiceRun run;
  run.call("plugin:opener|open_url", R"({"url":"https://quorvane.com/security"})");
  run.call("plugin:opener|open_url", R"({"url":"http://quorvane.com/security"})");
  run.call("plugin:opener|open_url", R"({"url":"mailto:a@b?attach=/etc/passwd"})");
  run.call("plugin:opener|open_url", R"({"url":"https://quorvane.com/\n"})");
  run.call("plugin:opener|open_url", R"({"url":"https://quorvane.com/\u202Efdp.exe"})");
  // A url that is not a string gives an argument-type error that names both the argument and the
  // command.
  run.call("plugin:opener|open_url", R"({"url":5})");
  run.call("plugin:opener|open_path", R"({"path":"/etc"})");
  // This command is granted by the capability, so the ACL check passes; with no body handling it,
  // dispatch replies "not found" instead of "not allowed by ACL".
  run.call("plugin:app|version", "{}");
  EXPECT_EQ(run.opened, std::vector<std::string>{"https://quorvane.com/security"});
  // The first reply, null, is the one successful open; only that URL reached openUrl.
  EXPECT_EQ(run.replies,
            (std::vector<shell::IpcReply>{
                shell::IpcReply::null(), shell::IpcReply::error("Not allowed to open url http://quorvane.com/security"),
                shell::IpcReply::error("Not allowed to open url mailto:a@b?attach=/etc/passwd"),
                shell::IpcReply::error("Not allowed to open url https://quorvane.com/\n"),
                shell::IpcReply::error("Not allowed to open url https://quorvane.com/\u202Efdp.exe"),
                shell::IpcReply::error("invalid args `url` for command `plugin:opener|open_url`: invalid type: "
                                       "integer `5`, expected a string"),
                shell::IpcReply::error("Command plugin:opener|open_path not allowed by ACL"),
                shell::IpcReply::error("Command plugin:app|version not found")}));
}

TEST(ServiceCommands, TheOpenDialogRepliesWhenTheUserAnswers) {
  ServiceRun run;
  // directory true asks for a Folder dialog, and the title is passed through unchanged.
  run.call("plugin:dialog|open", R"({"options":{"directory":true,"title":"Choose the folder"}})");
  ASSERT_EQ(run.dialogs.size(), 1u);
  EXPECT_EQ(run.dialogs[0].kind, shell::FileDialogRequest::Kind::Folder);
  EXPECT_EQ(run.dialogs[0].title, "Choose the folder");
  // The reply waits for the user's answer: nothing has been sent yet.
  EXPECT_TRUE(run.replies.empty());
  // One path is sent back as a JSON string and several as an array, while a cancelled dialog
  // (nullopt) gets null.
  run.answer(std::vector<std::string>{"/home/biller/era"});
  run.call("plugin:dialog|open", R"({"options":{"multiple":true,"filters":[{"name":"ERA","extensions":["835"]}]}})");
  // The first entry of filters becomes the request's filter, with its name and extensions.
  EXPECT_EQ(run.dialogs[1].filter, (shell::FileFilter{"ERA", {"835"}}));
  run.answer(std::vector<std::string>{"/a.835", "/b.835"});
  run.call("plugin:dialog|open", "{}");
  run.answer(std::nullopt);
  EXPECT_EQ(run.replies, (std::vector<shell::IpcReply>{shell::IpcReply::json(R"("/home/biller/era")"),
                                                      shell::IpcReply::json(R"(["/a.835","/b.835"])"),
                                                      shell::IpcReply::null()}));
}

}  // namespace
}  // namespace qv
