#include "app_config.h"

#include <cmath>
#include <stdexcept>

namespace qv::config {

namespace {

// Plugin settings: none. In particular no updater key or endpoint.
constexpr std::string_view kPluginSettings = "{}";

// The default window icon: a ring in the product's blue on a transparent
// square, drawn once at start.
std::vector<std::uint8_t> defaultIcon() {
  std::vector<std::uint8_t> pixels(DEFAULT_ICON_SIZE * DEFAULT_ICON_SIZE * 4, 0);
  const double centre = (DEFAULT_ICON_SIZE - 1) / 2.0;
  for (int y = 0; y < DEFAULT_ICON_SIZE; ++y) {
    for (int x = 0; x < DEFAULT_ICON_SIZE; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      const bool ring = distance <= 15.0 && distance >= 9.0;
      const bool tail = x >= 19 && y >= 19 && std::abs((x - y)) <= 2 && distance <= 16.0;
      if (!ring && !tail) continue;
      std::uint8_t* pixel = &pixels[static_cast<std::size_t>((y * DEFAULT_ICON_SIZE + x) * 4)];
      pixel[0] = 0x25;
      pixel[1] = 0x63;
      pixel[2] = 0xEB;
      pixel[3] = 0xFF;
    }
  }
  return pixels;
}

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
      std::string(PRODUCT_NAME), SemanticVersion{0, 2, 0}, "Quorvane",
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
  context.assets = &assets;
  context.plugins = nlohmann::json::parse(kPluginSettings, nullptr, false);
  if (!context.plugins.is_object()) throw std::runtime_error("the plugin settings are not a JSON object");
  context.defaultWindowIcon = defaultIcon();
  return context;
}

bool updaterConfigured(const nlohmann::json& plugins) {
  if (!plugins.is_object()) return false;
  const auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  const auto key = updater->find("pubkey");
  if (key == updater->end() || !key->is_string()) return false;
  return !isTrimmedEmpty(key->get_ref<const std::string&>());
}

}  // namespace qv::config
