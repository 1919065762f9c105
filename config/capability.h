// The one capability of the application: which of the framework's own and its
// services' commands the page of the main window may call, and the scope of
// the URL opener. The application's own commands are not subject to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::config {

struct Capability {
  std::vector<std::string> windows;  // exact window labels
  bool localPagesOnly = true;        // pages served from the embedded files
  // Full command names as the page invokes them: "plugin:<module>|<command>".
  std::vector<std::string> commands;
  // Globs over the whole address: "*" matches any run of characters.
  std::vector<std::string> openerAllow;
  std::vector<std::string> openerDeny;
};

// The main window's capability, compiled in.
const Capability& mainWindowCapability();

// Nothing when the page may run the command; otherwise the refusal text
// "Command <name> not allowed by ACL".
std::optional<std::string> checkCommand(const Capability& capability, std::string_view windowLabel, bool localPage,
                                        std::string_view command);

// Nothing when the opener may open the address; otherwise the refusal text
// "Not allowed to open url <address>". Besides the scope, an address holding a
// control or format character or a line or paragraph separator (or bytes that
// are not UTF-8), and a mail address with a header field other than to, cc,
// bcc, subject and body, are refused.
std::optional<std::string> checkOpenerUrl(const Capability& capability, std::string_view url);

// Case-sensitive glob match of the whole text: "*" matches any run of
// characters ("/", "?" and "#" included), every other character itself.
bool globMatch(std::string_view pattern, std::string_view text);

}  // namespace qv::config
