// The application's configuration, compiled into the executable: identity and
// version, the package information, the one window's settings, the content
// security policy, the embedded front end and the plugin settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset_table.h"
#include "policy.h"

namespace qv::config {

inline constexpr std::string_view PRODUCT_NAME = "Quorvane";
// The project's version (desktop/package.json), given by the build.
inline constexpr std::string_view APP_VERSION = QV_APP_VERSION;
inline constexpr std::string_view BUNDLE_IDENTIFIER = "com.quorvane.desktop";
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Deployment settings: the product's web site (scheme and host, no path), its
// host, the host of the product's web application, and the download page.
inline constexpr std::string_view PRODUCT_SITE_URL = "https://quorvane.com";
inline constexpr std::string_view PRODUCT_SITE_HOST = "quorvane.com";
inline constexpr std::string_view WEB_APP_HOST = "app.quorvane.com";
inline constexpr std::string_view DOWNLOAD_PAGE_URL = "https://quorvane.com/download";

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string text() const;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string packageName;
};

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string label;
  std::string page;  // path of the embedded page the window opens
  std::string title;
  int width = 0;  // inner size at creation
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool centered = true;
  Rgba background{255, 255, 255, 255};
  bool visible = true;
  bool focused = true;
  bool resizable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  // False: files dropped on the window reach the page's own drop handling.
  bool dragDropEnabled = false;
};

inline constexpr int DEFAULT_ICON_SIZE = 32;

struct AppContext {
  std::string productName;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  PolicyDirectives policy;
  const AssetTable* assets = nullptr;
  nlohmann::json plugins;
  std::vector<std::uint8_t> defaultWindowIcon;  // DEFAULT_ICON_SIZE squared, RGBA
};

// The configuration with the embedded assets and the policy handed in. Throws
// when the compiled-in plugin settings do not read as a JSON object.
AppContext buildAppContext(const AssetTable& assets, const PolicyDirectives& policy);

// True only when the plugin settings hold an "updater" object whose "pubkey" is
// a string that is not blank after trimming.
bool updaterConfigured(const nlohmann::json& plugins);

}  // namespace qv::config
