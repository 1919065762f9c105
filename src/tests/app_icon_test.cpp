// The icons compiled into the executable are the picture the desktop
// integration installs: both are rendered from the one artwork at build time.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_config.h"
#include "app_icon.h"
#include "embedded.h"

namespace qv {
namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Picture load(GdkPixbuf* pixbuf) {
  Picture picture{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < picture.height; ++y) {
    const guint8* row = pixels + y * gdk_pixbuf_get_rowstride(pixbuf);
    picture.rgba.insert(picture.rgba.end(), row, row + picture.width * 4);
  }
  return picture;
}

Picture loadPng(const std::string& path) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    ADD_FAILURE() << path << ": " << (error ? error->message : "");
    return {};
  }
  return load(pixbuf);
}

TEST(AppIcon, TheCompiledInIconsAreTheInstalledPictures) {
  const std::string rendered = std::string(QV_RENDERED_ICONS) + "/icons/";
  const struct {
    const char* file;
    int size;
    std::span<const std::uint8_t> compiledIn;
  } cases[] = {
      {"32x32.png", config::DEFAULT_ICON_SIZE, config::windowIconPixels()},
      {"128x128.png", config::ABOUT_ICON_SIZE, config::aboutIconPixels()},
      {"128x128@2x.png", 2 * config::ABOUT_ICON_SIZE, {}},
  };
  for (const auto& c : cases) {
    const Picture png = loadPng(rendered + c.file);
    EXPECT_EQ(png.width, c.size) << c.file;
    EXPECT_EQ(png.height, c.size) << c.file;
    if (!c.compiledIn.empty()) {
      EXPECT_TRUE(std::equal(png.rgba.begin(), png.rgba.end(), c.compiledIn.begin(), c.compiledIn.end())) << c.file;
    }
    // The tile's rounded corners are transparent, its middle opaque.
    ASSERT_EQ(png.rgba.size(), static_cast<std::size_t>(c.size) * c.size * 4) << c.file;
    EXPECT_EQ(png.rgba[3], 0) << c.file;
    EXPECT_EQ(png.rgba[(c.size / 2 * c.size + c.size / 2) * 4 + 3], 255) << c.file;
  }

  // The window icon of the configuration: 32 by 32 RGBA, 4,096 bytes.
  const config::AppContext context = config::buildAppContext(config::embeddedAssets(), config::embeddedPolicy());
  EXPECT_EQ(context.defaultWindowIcon.size(), 4096u);
  EXPECT_TRUE(std::equal(context.defaultWindowIcon.begin(), context.defaultWindowIcon.end(),
                         config::windowIconPixels().begin(), config::windowIconPixels().end()));
}

TEST(AppIcon, TheArtworkRendersToTheCompiledInWindowIcon) {
  // The committed artwork, rendered now, is what the build compiled in: the
  // generated pixels are not stale.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) rendered = gdk_pixbuf_new_from_file_at_scale(QV_ICON_ARTWORK, config::DEFAULT_ICON_SIZE,
                                                                    config::DEFAULT_ICON_SIZE, FALSE, &error);
  ASSERT_NE(rendered, nullptr) << (error ? error->message : "");
  const Picture picture = load(rendered);
  EXPECT_TRUE(std::equal(picture.rgba.begin(), picture.rgba.end(), config::windowIconPixels().begin(),
                         config::windowIconPixels().end()));
}

}  // namespace
}  // namespace qv
