/*
 * Tests the command layer and its wire format. dispatch and invokeHandler route an IpcRequest by
 * command name to one CommandBodies callback, check its arguments first and reply through a
 * callback. The protocol helpers parse requests, where the content type chooses JSON arguments or
 * raw bytes, and map replies to a status and content type. They also build event scripts and make
 * and compare the Z85 key. FakeShell records which body ran, so each case checks that exactly one
 * call happened, or none on error.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/invoke_handler.h"
#include "lib/ipc_protocol.h"

namespace qv::shell {
namespace {

// Bodies that record what they were called with.
struct FakeShell {
  // One entry per body invoked, as the command name followed by its arguments.
  std::vector<std::string> calls;
  // The callbacks capture `this`, so the FakeShell must outlive the bodies it returns. run builds
  // fresh bodies for each dispatch.
  CommandBodies bodies() {
    CommandBodies b;
    b.takeIncoming = [this] {
      calls.push_back("take_incoming");
      return IpcReply::json("[]");
    };
    b.readIncoming = [this](const std::string& path) {
      calls.push_back("read_incoming " + path);
      return IpcReply::bytes("bytes of " + path);
    };
    b.rereadIncoming = [this](const std::string& path) {
      calls.push_back("reread_incoming " + path);
      return IpcReply::bytes("again " + path);
    };
    b.watchGet = [this] {
      calls.push_back("watch_get");
      return IpcReply::null();
    };
    b.watchSet = [this](const std::optional<std::string>& path) {
      calls.push_back("watch_set " + path.value_or("<null>"));
      return IpcReply::null();
    };
    b.openFilesDialog = [this] { calls.push_back("open_files_dialog"); };
    b.importFolderDialog = [this] { calls.push_back("import_folder_dialog"); };
    // The x-file-name header is optional, and "-" is recorded when it is absent.
    b.saveExport = [this](std::string bytes, const Headers& headers) {
      const auto name = headers.find("x-file-name");
      calls.push_back("save_export " + bytes + " " + (name == headers.end() ? "-" : name->second));
      return IpcReply::null();
    };
    // headers.at throws when the header is missing, and every case here supplies it. The "kept"
    // error checks that a body's own error becomes the reply unchanged.
    b.saveExportPart = [this](std::string bytes, const Headers& headers) {
      calls.push_back("save_export_part " + bytes + " " + headers.at("x-piece-offset"));
      return IpcReply::error("kept");
    };
    return b;
  }
};

// nlohmann::json::parse throws on malformed text, so only valid literals are passed here.
IpcRequest jsonRequest(std::string command, const char* args) {
  IpcRequest request;
  request.command = std::move(command);
  request.args = nlohmann::json::parse(args);
  return request;
}

// A raw request carries its payload in `bytes` and leaves `args` at its default.
IpcRequest rawRequest(std::string command, std::string bytes, Headers headers = {}) {
  IpcRequest request;
  request.command = std::move(command);
  request.rawBody = true;
  request.bytes = std::move(bytes);
  request.headers = std::move(headers);
  return request;
}

// Collects every reply, so a comparison with a one-element vector also proves the handler replied
// exactly once.
std::vector<IpcReply> run(FakeShell& shell, const IpcRequest& request) {
  std::vector<IpcReply> replies;
  dispatch(request, shell.bodies(), [&](IpcReply reply) { replies.push_back(std::move(reply)); });
  return replies;
}

// Each case gets a fresh FakeShell. Unknown keys such as "extra" are ignored. For watch_set, a
// null path and a missing path both reach the body as no value. Embedded NUL bytes in a raw body
// reach save_export intact.
TEST(InvokeHandler, RunsEachCommandAndRepliesOnce) {
  const struct {
    IpcRequest request;
    IpcReply reply;
    std::string call;
  } cases[] = {
      {jsonRequest("take_incoming", "{}"), IpcReply::json("[]"), "take_incoming"},
      {jsonRequest("read_incoming", R"({"path":"/a.835","extra":1})"), IpcReply::bytes("bytes of /a.835"),
       "read_incoming /a.835"},
      {jsonRequest("reread_incoming", R"({"path":"/a.835"})"), IpcReply::bytes("again /a.835"),
       "reread_incoming /a.835"},
      {jsonRequest("watch_get", "{}"), IpcReply::null(), "watch_get"},
      {jsonRequest("watch_set", R"({"path":"/in"})"), IpcReply::null(), "watch_set /in"},
      {jsonRequest("watch_set", R"({"path":null})"), IpcReply::null(), "watch_set <null>"},
      {jsonRequest("watch_set", "{}"), IpcReply::null(), "watch_set <null>"},
      {jsonRequest("open_files_dialog", "{}"), IpcReply::null(), "open_files_dialog"},
      {jsonRequest("import_folder_dialog", "{}"), IpcReply::null(), "import_folder_dialog"},
      {rawRequest("save_export", std::string("a\0b", 3), {{"x-file-name", "r.csv"}}), IpcReply::null(),
       "save_export " + std::string("a\0b", 3) + " r.csv"},
      {rawRequest("save_export_part", "cd", {{"x-piece-offset", "2"}}), IpcReply::error("kept"),
       "save_export_part cd 2"},
      // A command without arguments takes any body.
      {rawRequest("take_incoming", "xyz"), IpcReply::json("[]"), "take_incoming"},
  };
  for (const auto& c : cases) {
    FakeShell shell;
    EXPECT_EQ(run(shell, c.request), std::vector<IpcReply>{c.reply}) << c.request.command;
    EXPECT_EQ(shell.calls, std::vector<std::string>{c.call});
  }
}

// A missing key and a non-object argument ([]) give the same message. The message names the JSON
// type found, telling integer from floating point. Names must match exactly and are
// case-sensitive, "plugin:dialog|save" gets a separate ACL refusal, and an empty name leaves two
// spaces in the text.
TEST(InvokeHandler, ArgumentErrorsStopTheCommandBeforeItsBody) {
  const struct {
    IpcRequest request;
    std::string error;
  } cases[] = {
      {jsonRequest("read_incoming", "{}"),
       "invalid args `path` for command `read_incoming`: command read_incoming missing required key path"},
      {jsonRequest("read_incoming", "[]"),
       "invalid args `path` for command `read_incoming`: command read_incoming missing required key path"},
      {jsonRequest("read_incoming", R"({"path":5})"),
       "invalid args `path` for command `read_incoming`: invalid type: integer `5`, expected a string"},
      {jsonRequest("read_incoming", R"({"path":-2})"),
       "invalid args `path` for command `read_incoming`: invalid type: integer `-2`, expected a string"},
      {jsonRequest("read_incoming", R"({"path":1.5})"),
       "invalid args `path` for command `read_incoming`: invalid type: floating point `1.5`, expected a string"},
      {jsonRequest("read_incoming", R"({"path":null})"),
       "invalid args `path` for command `read_incoming`: invalid type: null, expected a string"},
      {jsonRequest("read_incoming", R"({"path":true})"),
       "invalid args `path` for command `read_incoming`: invalid type: boolean `true`, expected a string"},
      {jsonRequest("read_incoming", R"({"path":["a"]})"),
       "invalid args `path` for command `read_incoming`: invalid type: sequence, expected a string"},
      {jsonRequest("reread_incoming", R"({"path":5})"),
       "invalid args `path` for command `reread_incoming`: invalid type: integer `5`, expected a string"},
      {rawRequest("reread_incoming", "/a.835"),
       "invalid args `path` for command `reread_incoming`: command reread_incoming expected a value for key path but "
       "the IPC call used a bytes payload"},
      {jsonRequest("watch_set", R"({"path":{}})"),
       "invalid args `path` for command `watch_set`: invalid type: map, expected a string"},
      {rawRequest("read_incoming", "/a.835"),
       "invalid args `path` for command `read_incoming`: command read_incoming expected a value for key path but "
       "the IPC call used a bytes payload"},
      {jsonRequest("save_export", R"({"bytes":[1,2]})"), "expected raw binary export payload"},
      {jsonRequest("save_export_part", "{}"), "expected raw binary export payload"},
      {jsonRequest("Take_incoming", "{}"), "Command Take_incoming not found"},
      {jsonRequest("take_incomings", "{}"), "Command take_incomings not found"},
      {jsonRequest("plugin:dialog|save", "{}"), "Command plugin:dialog|save not allowed by ACL"},
      {jsonRequest("", "{}"), "Command  not found"},
  };
  for (const auto& c : cases) {
    FakeShell shell;
    EXPECT_EQ(run(shell, c.request), std::vector<IpcReply>{IpcReply::error(c.error)}) << c.request.command;
    EXPECT_TRUE(shell.calls.empty());
  }
}

// invokeHandler returns false and does not reply when the command's body is unset. It returns true
// after replying through a body that is set.
TEST(InvokeHandler, ACommandWithoutItsBodyIsNotRecognised) {
  CommandBodies bodies;
  bodies.takeIncoming = [] { return IpcReply::json("[]"); };
  bool replied = false;
  EXPECT_FALSE(invokeHandler(jsonRequest("watch_get", "{}"), bodies, [&](IpcReply) { replied = true; }));
  EXPECT_FALSE(replied);
  EXPECT_TRUE(invokeHandler(jsonRequest("take_incoming", "{}"), bodies, [&](IpcReply) { replied = true; }));
  EXPECT_TRUE(replied);
}

// A charset suffix still selects JSON, and an empty JSON body becomes an empty object. An
// octet-stream body is kept as bytes even when it looks like JSON, and malformed JSON yields no
// request. commandFromPath drops the leading slash and percent-decodes the rest, and "/" names no
// command.
TEST(IpcProtocol, RequestsFromTheWire) {
  const ParsedRequest json = parseIpcRequest("read_incoming", "application/json; charset=utf-8",
                                             R"({"path":"/a"})", {{"x-ipc-key", "k"}});
  ASSERT_TRUE(json.request);
  EXPECT_FALSE(json.request->rawBody);
  EXPECT_EQ(json.request->args["path"], "/a");

  const ParsedRequest empty = parseIpcRequest("take_incoming", "application/json", "", {});
  ASSERT_TRUE(empty.request);
  EXPECT_TRUE(empty.request->args.is_object());

  const ParsedRequest raw = parseIpcRequest("save_export", "application/octet-stream", "{\"a\":1}", {});
  ASSERT_TRUE(raw.request);
  EXPECT_TRUE(raw.request->rawBody);
  EXPECT_EQ(raw.request->bytes, "{\"a\":1}");

  EXPECT_FALSE(parseIpcRequest("take_incoming", "application/json", "{", {}).request);

  EXPECT_EQ(commandFromPath("/take_incoming"), "take_incoming");
  EXPECT_EQ(commandFromPath("/plugin%3Adialog%7Csave"), "plugin:dialog|save");
  EXPECT_EQ(commandFromPath("/"), std::nullopt);
}

// JSON replies use status 200 with application/json, and byte replies use
// application/octet-stream. Errors use 400 with the message as the body.
TEST(IpcProtocol, RepliesOnTheWire) {
  EXPECT_EQ(httpReply(IpcReply::json("[]")).status, 200u);
  EXPECT_EQ(httpReply(IpcReply::json("[]")).contentType, "application/json");
  EXPECT_EQ(httpReply(IpcReply::bytes("\x01")).contentType, "application/octet-stream");
  const HttpReply error = httpReply(IpcReply::error("not allowed"));
  EXPECT_EQ(error.status, 400u);
  EXPECT_EQ(error.body, "not allowed");
}

// Without a payload the script passes null. A payload is inserted as written. The call is guarded
// by a check that the page object exists.
TEST(IpcProtocol, EventsCarryTheShellsPayload) {
  EXPECT_EQ(eventDispatchScript("quorvane://incoming"),
            R"(window["__QUORVANE_IPC__"] && window["__QUORVANE_IPC__"].dispatch("quorvane://incoming", null);)");
  EXPECT_EQ(eventDispatchScript("quorvane://export-outcome", R"({"id":"a","outcome":"saved"})"),
            R"(window["__QUORVANE_IPC__"] && )"
            R"(window["__QUORVANE_IPC__"].dispatch("quorvane://export-outcome", {"id":"a","outcome":"saved"});)");
}

// Z85 turns each 4 bytes into 5 characters, so 8 bytes give these 10 and a 20-character key holds
// 16 bytes.
TEST(IpcProtocol, KeyIsTwentyZ85Characters) {
  // The example of the Z85 specification.
  EXPECT_EQ(z85Encode(std::string("\x86\x4F\xD2\x6F\xB5\x59\xF7\x5B", 8)), "HelloWorld");
  const std::string key = newIpcKey();
  EXPECT_EQ(key.size(), 20u);
  EXPECT_NE(key, newIpcKey());
  // Matching refuses null, empty and 19-character input. It also refuses a full-length key whose
  // last character is replaced by one that must differ: "b" when it was "a", else "a".
  EXPECT_TRUE(ipcKeyMatches(key, key.c_str()));
  EXPECT_FALSE(ipcKeyMatches(key, nullptr));
  EXPECT_FALSE(ipcKeyMatches(key, ""));
  EXPECT_FALSE(ipcKeyMatches(key, key.substr(0, 19).c_str()));
  EXPECT_FALSE(ipcKeyMatches(key, (key.substr(0, 19) + (key[19] == 'a' ? "b" : "a")).c_str()));
}

}  // namespace
}  // namespace qv::shell
