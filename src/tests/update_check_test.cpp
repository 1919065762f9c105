/*
 * Tests the update path: minisign keys and signatures made with libsodium at test time, version
 * comparison, allowed update addresses, dialog texts, updater settings, and the whole
 * checkForUpdates flow. The flow runs against FakeHost, which stands in for the application, the
 * HTTP transport and the dialogs at once. FakeHost answers each fetch from a map keyed by address
 * and records every fetch, dialog, opened address and install. Each fixture test sets replies and
 * dialog answers, runs a check, and then inspects those records. UpdateCheckTest's SetUp
 * configures the test key and one feed endpoint. offer() then serves a release JSON at the feed
 * and the release bytes at the download address.
 */
#include "updates/update_check.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <map>

#include "updates/signature.h"
#include "updates/version.h"

namespace qv::shell {
namespace {

// A minisign key pair made for the test, and signatures in its format.
struct TestKey {
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  // Eight bytes placed after the algorithm tag; verifySignature compares them before any
  // signature, and tests reassign them to build a key-id mismatch.
  std::string keyId = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

  // Each instance makes a fresh key pair, so two TestKeys sign with different keys.
  TestKey() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pub, secret);
  }
  // The key record is "Ed", the key id and the 32 public-key bytes, 42 bytes in all, which is the
  // size parsePublicKey requires.
  std::string publicKeyText() const {
    return "untrusted comment: minisign public key\n" +
           encodeBase64("Ed" + keyId + std::string(reinterpret_cast<const char*>(pub), sizeof pub)) + "\n";
  }
  // Returns the raw detached Ed25519 signature, crypto_sign_BYTES long.
  std::string sign(std::string_view bytes) const {
    unsigned char raw[crypto_sign_BYTES];
    crypto_sign_detached(raw, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secret);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  // The signature file; `prehash` signs the BLAKE2b-512 hash ("ED").
  std::string signatureText(std::string_view message, bool prehash = true,
                            std::string comment = "timestamp:1700000000") const {
    std::string signedPart;
    if (prehash) {
      // crypto_generichash at its largest output gives the 64-byte BLAKE2b hash that
      // verifySignature recomputes for "ED" signatures.
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), nullptr, 0);
      signedPart = sign(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    } else {
      signedPart = sign(message);
    }
    // The global signature covers the file signature followed by the comment text, in the same
    // order verifySignature rebuilds.
    const std::string global = sign(signedPart + comment);
    return "untrusted comment: signature from minisign secret key\n" +
           encodeBase64((prehash ? "ED" : "Ed") + keyId + signedPart) + "\ntrusted comment: " + comment + "\n" +
           encodeBase64(global) + "\n";
  }
};

TEST(Signature, OnlyTheUntouchedFileWithTheRightKeyAndCommentPasses) {
  const TestKey key;
  // The same key is accepted both base64-wrapped and as plain text.
  const std::optional<PublicKey> pub = parsePublicKey(encodeBase64(key.publicKeyText()));
  ASSERT_TRUE(pub);
  ASSERT_EQ(parsePublicKey(key.publicKeyText()).has_value(), true);
  const std::string release = "\x7f" "ELF new release bytes";
  const std::string good = key.signatureText(release);

  // One good signature passes as text, base64-wrapped, and as an unhashed "Ed" signature.
  EXPECT_EQ(verifySignature(*pub, release, good), std::nullopt);
  EXPECT_EQ(verifySignature(*pub, release, encodeBase64(good)), std::nullopt);
  EXPECT_EQ(verifySignature(*pub, release, key.signatureText(release, false)), std::nullopt);

  std::string flipped = release;
  // A single flipped bit in the file is enough to fail the file signature.
  flipped[5] ^= 0x01;
  EXPECT_EQ(verifySignature(*pub, flipped, good), "the signature does not match the downloaded file");

  TestKey other;
  // All id bytes are equal, so the expected hex does not depend on byte order; rfind at position 0
  // checks only that the message starts with it.
  other.keyId = std::string("\x09\x09\x09\x09\x09\x09\x09\x09", 8);
  const std::optional<std::string> wrongKey = verifySignature(*pub, release, other.signatureText(release));
  ASSERT_TRUE(wrongKey);
  EXPECT_EQ(wrongKey->rfind("the signature was made with key 0909090909090909", 0), 0u) << *wrongKey;
  // The right key id on a signature by another key still fails.
  TestKey impostor;
  // The key-id check passes here, so it is the Ed25519 check that rejects the signature.
  EXPECT_EQ(verifySignature(*pub, release, impostor.signatureText(release)),
            "the signature does not match the downloaded file");

  std::string comment = good;
  // 20 is the length of the timestamp text. The file signature stays valid, so only the global
  // signature catches the change.
  comment.replace(comment.find("timestamp:1700000000"), 20, "timestamp:1800000000");
  EXPECT_EQ(verifySignature(*pub, release, comment), "the signature's trusted comment does not match its signature");

  // Fewer than four lines fails the format check.
  EXPECT_EQ(verifySignature(*pub, release, "not a signature"), "the signature is not in the expected format");
  // Neither text decodes to a 42-byte key record.
  EXPECT_FALSE(parsePublicKey("RWQ"));
  EXPECT_FALSE(parsePublicKey(""));
}

TEST(Versions, WhatCountsAsAnUpdate) {
  const struct {
    const char* offered;
    const char* running;
    // With downgrades allowed, an offered version counts in these cases whenever it differs from
    // the running one, even by build metadata alone. Otherwise only higher precedence counts:
    // build metadata is ignored and numeric prerelease parts compare as numbers, so beta.2 is
    // below beta.10.
    bool downgrades;
    bool update;
  } cases[] = {
      {"0.3.0", "0.2.0", false, true},       {"0.2.0", "0.2.0", false, false},
      {"0.1.9", "0.2.0", false, false},      {"0.10.0", "0.9.0", false, true},
      {"0.3.0-beta.2", "0.3.0-beta.10", false, false}, {"0.3.0", "0.3.0-rc.1", false, true},
      {"0.3.0-rc.1", "0.3.0-rc", false, true}, {"0.2.0+build.7", "0.2.0", false, false},
      {"0.2.0+build.7", "0.2.0", true, true}, {"0.1.0", "0.2.0", true, true},
      {"0.2.0", "0.2.0", true, false},
  };
  for (const auto& c : cases) {
    const auto offered = parseVersion(c.offered);
    const auto running = parseVersion(c.running);
    ASSERT_TRUE(offered && running) << c.offered;
    EXPECT_EQ(isUpdate(*offered, *running, c.downgrades), c.update) << c.offered << " over " << c.running;
  }
  // Rejected: empty text, fewer or more than three parts, leading zeros, an empty or leading-zero
  // prerelease, a prefix, and an empty build part.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "v1.2.3", "1.2.3+"}) {
    EXPECT_FALSE(parseVersion(bad)) << bad;
  }
}

TEST(UpdateUrls, HttpsOnlyAndLoopbackHttpWhenAllowed) {
  const struct {
    const char* url;
    // shipped is the expected result without loopback http; test is the result with it allowed.
    bool shipped;
    bool test;
  } cases[] = {
      {"https://releases.quorvane.com/latest.json", true, true},
      {"HTTPS://releases.quorvane.com/x", true, true},
      {"http://releases.quorvane.com/x", false, false},
      {"http://127.0.0.1:8080/feed", false, true},
      {"http://localhost/feed", false, true},
      {"http://[::1]:9/feed", false, true},
      {"http://127.0.0.1@evil.example/feed", false, false},
      {"http://127.0.0.1.evil.example/feed", false, false},
      {"ftp://127.0.0.1/feed", false, false},
      {"file:///etc/passwd", false, false},
      {"https:///nohost", false, false},
  };
  // The scheme matches case-insensitively. A loopback name in the userinfo, or as the start of a
  // longer hostname, does not count as loopback.
  for (const auto& c : cases) {
    EXPECT_EQ(allowedUpdateUrl(c.url, false), c.shipped) << c.url;
    EXPECT_EQ(allowedUpdateUrl(c.url, true), c.test) << c.url;
  }
}

TEST(UpdateMessages, TextsOfTheDialogs) {
  // The notes are trimmed and placed between the headline and the question.
  EXPECT_EQ(updateAvailableMessage("0.3.0", "0.2.0", "  Faster imports \n"),
            "Quorvane 0.3.0 is available (you have 0.2.0).\n\nFaster imports\n\nInstall it and restart now? Your "
            "files stay on this computer; only the app is downloaded.");
  // Expected both with no notes and with notes that are only whitespace.
  const std::string bare =
      "Quorvane 0.3.0 is available (you have 0.2.0).\n\nInstall it and restart now? Your files stay on this "
      "computer; only the app is downloaded.";
  EXPECT_EQ(updateAvailableMessage("0.3.0", "0.2.0", std::nullopt), bare);
  EXPECT_EQ(updateAvailableMessage("0.3.0", "0.2.0", " \n\t"), bare);
  EXPECT_EQ(upToDateMessage("0.2.0"), "Quorvane 0.2.0 is the latest version.");
  EXPECT_EQ(failureMessage("Download request failed with status: 404"),
            "Download request failed with status: 404\n\nYou can download the latest version from "
            "quorvane.com/download.");
}

TEST(BuildUpdater, SettingsThatCannotBeUsed) {
  const TestKey key;
  const nlohmann::json pubkey = encodeBase64(key.publicKeyText());
  // Adds the test key unless the case gives its own pubkey, so each case has only one unusable
  // setting.
  const auto with = [&](nlohmann::json updater) {
    if (!updater.contains("pubkey")) updater["pubkey"] = pubkey;
    return buildUpdater({{"updater", updater}}, false);
  };
  EXPECT_EQ(with({{"pubkey", "not a key"}, {"endpoints", {"https://x/feed"}}}).error,
            "The updater public key is not a valid minisign public key");
  EXPECT_EQ(with(nlohmann::json::object()).error, "The updater has no endpoints configured");
  EXPECT_EQ(with({{"endpoints", {"http://x/feed"}}}).error, "The updater endpoint must use https: http://x/feed");
  // The timeout must be 1 to 3600 seconds, so 0 is refused.
  EXPECT_EQ(with({{"endpoints", {"https://x/feed"}}, {"timeout", 0}}).error,
            "The updater setting `timeout` must be a number of seconds from 1 to 3600");
  const UpdaterBuild built = with({{"endpoints", {"https://x/feed"}},
                                   {"headers", {{"X-Channel", "stable"}}},
                                   {"timeout", 10},
                                   {"allowDowngrades", true}});
  ASSERT_TRUE(built.settings) << built.error;
  EXPECT_EQ(built.settings->headers, (HttpHeaders{{"X-Channel", "stable"}}));
  EXPECT_EQ(built.settings->timeoutSeconds, 10);
  EXPECT_TRUE(built.settings->allowDowngrades);
}

// The application and the network as the check sees them.
class FakeHost : public UpdateHost, public HttpTransport, public Dialogs {
 public:
  // Returned as the plugin settings; SetUp puts the updater entry into it.
  nlohmann::json settings = nlohmann::json::object();
  std::map<std::string, HttpOutcome> replies;  // by address
  // fetched holds "address first-header-value" for each request; opened and installed record
  // openUrl and install calls.
  std::vector<std::string> fetched, opened, installed;
  std::vector<MessageRequest> shown;
  // The button index that ask returns for dialogs with more than one button. 0 picks the first
  // button, and nullopt stands for a closed dialog.
  std::optional<std::size_t> answer = 0;
  // Returned by install; nullopt means the install succeeded.
  std::optional<std::string> installError;
  bool restarted = false;

  const nlohmann::json& plugins() override { return settings; }
  std::string runningVersion() override { return "0.2.0"; }
  bool allowLoopbackHttp() override { return false; }
  HttpTransport& http() override { return *this; }
  Dialogs& dialogs() override { return *this; }
  void openUrl(const std::string& url) override { opened.push_back(url); }
  std::optional<std::string> install(std::string_view bytes) override {
    installed.emplace_back(bytes);
    return installError;
  }
  void restart() override { restarted = true; }

  HttpOutcome get(const HttpRequest& request) override {
    fetched.push_back(request.url + " " + request.headers.front().second);
    const auto reply = replies.find(request.url);
    // Unknown addresses fail like an unreachable server, which the failure tests rely on.
    return reply == replies.end() ? HttpOutcome{std::nullopt, "Couldn't connect to server"} : reply->second;
  }
  void pickFiles(FileDialogRequest, std::function<void(FileDialogAnswer)>) override {}
  std::optional<std::size_t> ask(MessageRequest request) override {
    shown.push_back(request);
    // Single-button dialogs always answer 0.
    return request.buttons.size() > 1 ? answer : 0;
  }
  void tell(MessageRequest request) override { shown.push_back(std::move(request)); }

  // Titles of every dialog asked or told, in order, so tests can compare whole sequences.
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const MessageRequest& m : shown) out.push_back(m.title);
    return out;
  }
};

// A response with a status, a body and an optional Content-Length text, and no error text.
HttpOutcome reply(long status, std::string body, std::optional<std::string> length = std::nullopt) {
  return {HttpResponse{status, std::move(length), std::move(body)}, {}};
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.settings["updater"] = {{"pubkey", encodeBase64(key.publicKeyText())}, {"endpoints", {kFeed}}};
  }
  void offer(const std::string& bytes, const std::string& signature, nlohmann::json extra = {}) {
    nlohmann::json release = {{"version", "0.3.0"}, {"url", kDownload}, {"signature", encodeBase64(signature)}};
    // The default extra is JSON null, not an object, so only given extras are merged; each
    // replaces the default field of the same name.
    if (extra.is_object()) release.update(extra);
    host.replies[kFeed] = reply(200, release.dump());
    // The declared length matches the body, so the download counts as complete.
    host.replies[kDownload] = reply(200, bytes, std::to_string(bytes.size()));
  }

  static constexpr const char* kFeed = "https://releases.quorvane.com/feed.json";
  static constexpr const char* kDownload = "https://releases.quorvane.com/quorvane-desktop-0.3.0";
  // Eleven bytes, which the interrupted case reports as "4 of 11".
  const std::string release = "new release";
  TestKey key;
  FakeHost host;
};

TEST_F(UpdateCheckTest, WithoutAKeyAManualCheckOpensTheDownloadPage) {
  // Removing every setting leaves no key, so no feed is fetched.
  host.settings = nlohmann::json::object();
  checkForUpdates(host, false);
  EXPECT_TRUE(host.opened.empty());
  checkForUpdates(host, true);
  EXPECT_EQ(host.opened, std::vector<std::string>{"https://quorvane.com/download"});
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(host.fetched.empty());
}

TEST_F(UpdateCheckTest, OnlyAManualCheckReportsFailuresAndNoRelease) {
  // No reply is set for the feed, so it fails as unreachable; only the manual check reports that.
  checkForUpdates(host, false);
  EXPECT_TRUE(host.shown.empty());
  checkForUpdates(host, true);
  ASSERT_EQ(host.titles(), std::vector<std::string>{"Update check failed"});
  EXPECT_EQ(host.shown[0].message, failureMessage("Couldn't connect to server"));
  EXPECT_EQ(host.shown[0].buttons, std::vector<std::string>{"OK"});

  host.shown.clear();
  // A 204 reply means no release. The automatic check before the manual one adds no dialog.
  host.replies[kFeed] = reply(204, "");
  checkForUpdates(host, false);
  checkForUpdates(host, true);
  ASSERT_EQ(host.titles(), std::vector<std::string>{"You're up to date"});
  EXPECT_EQ(host.shown[0].message, "Quorvane 0.2.0 is the latest version.");

  host.shown.clear();
  // An offered release equal to the running version also ends in the up-to-date dialog.
  host.replies[kFeed] = reply(200, R"({"version":"0.2.0","url":"https://x/y","signature":"s"})");
  checkForUpdates(host, true);
  EXPECT_EQ(host.titles(), std::vector<std::string>{"You're up to date"});
}

TEST_F(UpdateCheckTest, LaterDownloadsNothing) {
  offer(release, key.signatureText(release), {{"notes", " Faster imports "}});
  // Button 1 is "Later".
  host.answer = 1;
  checkForUpdates(host, false);
  ASSERT_EQ(host.titles(), std::vector<std::string>{"Update available"});
  EXPECT_EQ(host.shown[0].message, updateAvailableMessage("0.3.0", "0.2.0", "Faster imports"));
  EXPECT_EQ(host.shown[0].buttons, (std::vector<std::string>{"Install and Restart", "Later"}));
  // Declining fetches only the feed, with the JSON header value.
  EXPECT_EQ(host.fetched, std::vector<std::string>{std::string(kFeed) + " application/json"});
  host.answer = std::nullopt;  // the dialog closed
  checkForUpdates(host, false);
  // A closed dialog also downloads nothing; the second check adds only its feed fetch.
  EXPECT_EQ(host.fetched.size(), 2u);
  EXPECT_TRUE(host.installed.empty());
}

TEST_F(UpdateCheckTest, InstallsTheVerifiedReleaseAndRestarts) {
  // The default answer 0 picks "Install and Restart".
  offer(release, key.signatureText(release));
  checkForUpdates(host, false);
  // The download is fetched last with the octet-stream header value, and the installed bytes equal
  // the signed release.
  EXPECT_EQ(host.fetched.back(), std::string(kDownload) + " application/octet-stream");
  EXPECT_EQ(host.installed, std::vector<std::string>{release});
  EXPECT_TRUE(host.restarted);
  EXPECT_EQ(host.titles(), std::vector<std::string>{"Update available"});
}

TEST_F(UpdateCheckTest, AFailedDownloadOrSignatureInstallsNothing) {
  std::string tampered = release;
  // Flipping one bit of the first byte keeps the length but breaks the signature.
  tampered[0] ^= 0x20;
  const struct {
    std::string name;
    HttpOutcome download;
    std::string error;
  } cases[] = {
      {"status 404", reply(404, "not here"), "Download request failed with status: 404"},
      {"interrupted", reply(200, release.substr(0, 4), std::to_string(release.size())),
       "The download ended after 4 of 11 bytes"},
      {"tampered", reply(200, tampered), "The update's signature is invalid: the signature does not match the "
                                         "downloaded file"},
      {"network", HttpOutcome{std::nullopt, "Timeout was reached"}, "Timeout was reached"},
  };
  for (const auto& c : cases) {
    FakeHost& h = host;
    h.shown.clear();
    // offer resets both replies, then the case replaces the download reply; shown was cleared, so
    // each case sees only its own two dialogs.
    offer(release, key.signatureText(release));
    h.replies[kDownload] = c.download;
    checkForUpdates(h, false);
    ASSERT_EQ(h.titles(), (std::vector<std::string>{"Update available", "Update failed"})) << c.name;
    EXPECT_EQ(h.shown[1].message, failureMessage(c.error)) << c.name;
    EXPECT_TRUE(h.installed.empty()) << c.name;
    EXPECT_FALSE(h.restarted);
  }

  // An address that is not https is not fetched at all.
  host.shown.clear();
  offer(release, key.signatureText(release), {{"url", "http://releases.quorvane.com/x"}});
  // Counting from here isolates the fetches made by this one check.
  const std::size_t before = host.fetched.size();
  checkForUpdates(host, false);
  EXPECT_EQ(host.fetched.size(), before + 1);  // the feed only
  EXPECT_EQ(host.shown.back().message, failureMessage("The download address must use https: "
                                                      "http://releases.quorvane.com/x"));

  // A failed installation is reported the same way.
  host.shown.clear();
  offer(release, key.signatureText(release));
  host.installError = "Could not install the update: Permission denied (os error 13)";
  // A manual check; the install error is wrapped like the other failures.
  checkForUpdates(host, true);
  EXPECT_EQ(host.shown.back().message, failureMessage(*host.installError));
  EXPECT_FALSE(host.restarted);
}

TEST(ParseRelease, TopLevelOrThisPlatformsEntry) {
  // parseRelease reads version, notes, url and signature from the top level.
  const FeedRelease top = parseRelease(R"({"version":"1.0.0","notes":"n","url":"https://a/b","signature":"s"})");
  ASSERT_TRUE(top.release);
  EXPECT_EQ(top.release->url, "https://a/b");
  EXPECT_EQ(top.release->notes, "n");
  // The platforms entry for the build's architecture supplies the url in place of the top-level
  // one.
  const FeedRelease platform = parseRelease(
      R"({"version":"1.0.0","url":"https://a/top","signature":"s",
          "platforms":{"linux-x86_64":{"url":"https://a/x86_64","signature":"s"},
                       "linux-aarch64":{"url":"https://a/aarch64","signature":"s"}}})");
  ASSERT_TRUE(platform.release);
#if defined(__x86_64__)
  EXPECT_EQ(platform.release->url, "https://a/x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(platform.release->url, "https://a/aarch64");
#endif
  // Text that is not JSON, and a release without url and signature, both give no release.
  EXPECT_FALSE(parseRelease("<html>").release);
  EXPECT_FALSE(parseRelease(R"({"version":"1.0.0"})").release);
}

}  // namespace
}  // namespace qv::shell
