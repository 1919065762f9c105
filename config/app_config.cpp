/*
 * Assembles the compiled-in application configuration and reports whether plugin settings carry a
 * usable updater key. buildAppContext fills identity, package details and the single main window
 * from constants. It copies the policy, keeps a pointer to the caller's asset table, parses the
 * plugin settings and copies the window icon pixels. updaterConfigured reads a plugins JSON such
 * as the one built here.
 */
#include "app_config.h"

#include <stdexcept>

#include "app_icon.h"

namespace qv::config {

namespace {

// Plugin settings: none. In particular no updater key or endpoint.
constexpr std::string_view kPluginSettings = "{}";

// The characters tested are those std::isspace accepts in the C locale; an empty view counts as
// blank.
bool isTrimmedEmpty(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace

std::string SemanticVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

AppContext buildAppContext(const AssetTable& assets, const PolicyDirectives& policy) {
  AppContext context;
  context.productName = std::string(PRODUCT_NAME);
  context.version = std::string(APP_VERSION);
  context.identifier = std::string(BUNDLE_IDENTIFIER);
  context.package = PackageInfo{
      std::string(PRODUCT_NAME), SemanticVersion{QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH}, "Quorvane",
      "Quorvane desktop \u2014 local 835/837 reconciliation and underpayment recovery", "quorvane-desktop"};

  WindowConfig main;
  main.label = std::string(MAIN_WINDOW_LABEL);
  main.page = "/index.html";
  main.title = std::string(PRODUCT_NAME);
  main.width = 1360;
  main.height = 880;
  main.minWidth = 960;
  main.minHeight = 620;
  main.centered = true;
  main.background = Rgba{0xF7, 0xF8, 0xFA, 0xFF};
  context.windows.push_back(main);

  context.policy = policy;
  // Only the address is kept, so the asset table handed in must outlive the returned context.
  context.assets = &assets;
  // With exceptions off, malformed text parses to a discarded value, which fails is_object below
  // and becomes the throw.
  context.plugins = nlohmann::json::parse(kPluginSettings, nullptr, false);
  if (!context.plugins.is_object()) throw std::runtime_error("the plugin settings are not a JSON object");
  // Rendered from the application icon's artwork, as the installed icons are.
  const std::span<const std::uint8_t> icon = windowIconPixels();
  // Copied so the context owns its icon bytes rather than viewing the span.
  context.defaultWindowIcon.assign(icon.begin(), icon.end());
  return context;
}

bool updaterConfigured(const nlohmann::json& plugins) {
  if (!plugins.is_object()) return false;
  // Each lookup returns false on a missing or wrongly typed member instead of throwing; a "pubkey"
  // of " \t" is found but blank, so the result is false.
  const auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  const auto key = updater->find("pubkey");
  if (key == updater->end() || !key->is_string()) return false;
  return !isTrimmedEmpty(key->get_ref<const std::string&>());
}

}  // namespace qv::config
