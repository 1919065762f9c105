/*
 * Checks how an export from the page reaches disk. `saveExportDialogRequest` turns an
 * `x-file-name` header into a cleaned proposed name and a filter picked from the extension.
 * `onExportPathChosen` writes the bytes to the chosen path or reports the failure through
 * `Dialogs::tell`. `ExportPieces` gathers pieces keyed by `x-export-id` and `x-piece-offset`. A
 * later `bytesOf` call with `x-export-size` assembles and frees them, while the count, the total
 * held bytes and the idle time bound what unfinished exports can hold. `saveEndPayload` describes
 * how a save ended to the page.
 */
#include "incoming/export_saving.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "temp_dir.h"

namespace qv::shell {
namespace {

using testing::readFile;
using testing::TempDir;

// Records what would be shown.
class RecordingDialogs : public Dialogs {
 public:
  // The file picker is never used here. `ask` records the request and answers with the first
  // button, and `tell` records it, so a test can read back every message in order from `told`.
  void pickFiles(FileDialogRequest, std::function<void(FileDialogAnswer)>) override {}
  std::optional<std::size_t> ask(MessageRequest request) override {
    told.push_back(request);
    return 0;
  }
  void tell(MessageRequest request) override { told.push_back(std::move(request)); }
  std::vector<MessageRequest> told;
};

// Path separators `/`, `:` and `\` are removed from the name. A name that has non-ASCII bytes, is
// blank, contains "..", becomes empty once cleaned, or holds a NUL falls back to
// "quorvane_export.bin". Leading and trailing spaces and tabs stay. The filter is matched on the
// extension ignoring case, so "report.pdf " with a trailing space gets no filter, while
// "REPORT.XLSX" gets the Excel one.
TEST(SaveExportDialog, CleansTheProposedNameAndPicksTheFilter) {
  const struct {
    std::optional<std::string> header;
    std::string name;
    std::optional<FileFilter> filter;
  } cases[] = {
      {std::nullopt, "quorvane_export.bin", std::nullopt},
      {"a/b:c\\d.csv", "abcd.csv", FileFilter{"CSV", {"csv"}}},
      {"r\xc3\xa9sum\xc3\xa9.pdf", "quorvane_export.bin", std::nullopt},
      {"   ", "quorvane_export.bin", std::nullopt},
      {"\t", "quorvane_export.bin", std::nullopt},
      {"report..pdf", "quorvane_export.bin", std::nullopt},
      {"../x.pdf", "quorvane_export.bin", std::nullopt},
      {"//", "quorvane_export.bin", std::nullopt},
      {"REPORT.XLSX", "REPORT.XLSX", FileFilter{"Excel workbook", {"xlsx"}}},
      {"report.pdf ", "report.pdf ", std::nullopt},
      {" letter.docx", " letter.docx", FileFilter{"Word document", {"docx"}}},
      {"data.bin", "data.bin", std::nullopt},
      {"README", "README", std::nullopt},
      {".ics", ".ics", std::nullopt},
      {"deadlines.ics", "deadlines.ics", FileFilter{"Calendar", {"ics"}}},
      {"deposits.IIF", "deposits.IIF", FileFilter{"QuickBooks IIF", {"iif"}}},
      {"bundle.json", "bundle.json", FileFilter{"JSON", {"json"}}},
      {"segments.txt", "segments.txt", FileFilter{"Text", {"txt"}}},
      {"tab\tname.pdf", "tab\tname.pdf", FileFilter{"PDF", {"pdf"}}},
      {std::string("nul\0.pdf", 8), "quorvane_export.bin", std::nullopt},
  };
  for (const auto& c : cases) {
    Headers headers;
    // Without the header, the request must still propose the default name.
    if (c.header) headers.emplace("x-file-name", *c.header);
    const FileDialogRequest request = saveExportDialogRequest(headers);
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.title, "");
    EXPECT_EQ(request.proposedName, c.name) << c.header.value_or("<none>");
    EXPECT_EQ(request.filter, c.filter) << c.header.value_or("<none>");
  }
  // Called directly, `sanitizeExportName` drops the NUL along with the separators and keeps the
  // rest. A header holding a NUL, by contrast, gave the default name above.
  EXPECT_EQ(sanitizeExportName(std::string("a\0/b:\\c", 7)), "abc");
}

TEST(OnExportPathChosen, WritesExactlyTheBytesOrNothing) {
  TempDir dir;
  RecordingDialogs dialogs;
  // The bytes contain a NUL, so the length 9 is passed explicitly and the string is not cut at it.
  const std::string bytes("PK\x03\x04\0data", 9);

  // A dismissed dialog (nullopt) and an empty selection both end as Cancelled without creating any
  // file.
  EXPECT_EQ(onExportPathChosen(std::nullopt, bytes, dialogs), (SaveEnd{SaveOutcome::Cancelled, ""}));
  EXPECT_EQ(onExportPathChosen(std::vector<std::string>{}, bytes, dialogs), (SaveEnd{SaveOutcome::Cancelled, ""}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // An existing, longer file is replaced whole and keeps its permissions.
  const std::string existing = dir.write("book.xlsx", std::string(1000, 'x'));
  ::chmod(existing.c_str(), 0640);
  // The 1000-byte file must end up holding exactly the 9 new bytes, with no old tail left. Its
  // 0640 mode must survive the replacement.
  EXPECT_EQ(onExportPathChosen(std::vector<std::string>{existing}, bytes, dialogs), (SaveEnd{SaveOutcome::Saved, ""}));
  EXPECT_EQ(readFile(existing), bytes);
  EXPECT_EQ(std::filesystem::status(existing).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  const std::string fresh = dir / "new.csv";
  onExportPathChosen(std::vector<std::string>{fresh}, bytes, dialogs);
  EXPECT_EQ(readFile(fresh), bytes);
  // A successful save shows no message.
  EXPECT_TRUE(dialogs.told.empty());
  // Pieces are written one after another.
  onExportPathChosen(std::vector<std::string>{fresh}, ExportBytes{"Claim,", "", "Paid\r\n"}, dialogs);
  EXPECT_EQ(readFile(fresh), "Claim,Paid\r\n");
  // Nothing but the two files is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// These build the headers of one piece and of the final save request for an export id.
Headers pieceOf(std::string id, std::string offset) { return {{"x-export-id", id}, {"x-piece-offset", offset}}; }
Headers saveOf(std::string id, std::string size) { return {{"x-export-id", id}, {"x-export-size", size}}; }

TEST(ExportPieces, PiecesInAnyOrderMakeUpTheExportOnce) {
  ExportPieces pieces;
  // With no export id, or with an id but no `x-export-size`, `bytesOf` returns the request body as
  // the whole export.
  EXPECT_EQ(pieces.bytesOf("whole body", {}), (std::variant<ExportBytes, std::string>(ExportBytes{"whole body"})));
  // A save of one body carries an id too (for its outcome): without a size it names no pieces.
  EXPECT_EQ(pieces.bytesOf("whole body", {{"x-export-id", "one-body"}}),
            (std::variant<ExportBytes, std::string>(ExportBytes{"whole body"})));
  // The pieces arrive at offsets 4, 0 and 8. They are assembled by offset into "abcd", "efgh" and
  // "ij", which total 10 bytes and match the size of 10 given at the save.
  for (const auto& [offset, bytes] : {std::pair{"4", "efgh"}, {"0", "abcd"}, {"8", "ij"}}) {
    EXPECT_EQ(pieces.add(pieceOf("a-1", offset), bytes), std::nullopt);
  }
  // Export "b" is kept apart from "a-1" and survives the save and freeing of "a-1".
  EXPECT_EQ(pieces.add(pieceOf("b", "0"), "other"), std::nullopt);
  EXPECT_EQ(pieces.bytesOf("", saveOf("a-1", "10")),
            (std::variant<ExportBytes, std::string>(ExportBytes{"abcd", "efgh", "ij"})));
  // Saved once: the export is forgotten; the other one is kept.
  EXPECT_EQ(pieces.bytesOf("", saveOf("a-1", "10")),
            (std::variant<ExportBytes, std::string>(std::string("the export's pieces did not all arrive"))));
  EXPECT_EQ(pieces.bytesOf("", saveOf("b", "5")), (std::variant<ExportBytes, std::string>(ExportBytes{"other"})));
}

// Each case starts from empty pieces, and the save must always give the "did not all arrive" text.
// The first three cases show that coverage must be exact. Offsets 0–2 and 3–4 leave byte 2
// missing, 2 bytes fall short of a size of 3, and 2 bytes overrun a size of 1. A save that also
// carries a body, names another id or gives a negative size fails as well. `pieceError` is the
// last refusal from `add`. Ids with "/", "." or more than 64 characters are refused, as are
// offsets that are not plain digits or are missing.
TEST(ExportPieces, RefusesPiecesThatDoNotMakeUpTheFile) {
  const std::string incomplete = "the export's pieces did not all arrive";
  const struct {
    std::vector<std::pair<Headers, std::string>> pieces;
    Headers save;
    std::string body;
    std::optional<std::string> pieceError;
  } cases[] = {
      {{{pieceOf("x", "0"), "ab"}, {pieceOf("x", "3"), "d"}}, saveOf("x", "4"), "", std::nullopt},  // a gap
      {{{pieceOf("x", "0"), "ab"}}, saveOf("x", "3"), "", std::nullopt},                           // the end missing
      {{{pieceOf("x", "0"), "ab"}}, saveOf("x", "1"), "", std::nullopt},                           // more than the size
      {{{pieceOf("x", "0"), "ab"}}, saveOf("x", "2"), "a body too", std::nullopt},
      {{{pieceOf("x", "0"), "ab"}}, saveOf("y", "2"), "", std::nullopt},
      {{{pieceOf("x", "0"), "ab"}}, saveOf("x", "-2"), "", std::nullopt},
      // The second piece at an offset is refused, not counted.
      {{{pieceOf("x", "0"), "ab"}, {pieceOf("x", "0"), "ab"}}, saveOf("x", "4"), "",
       "a piece of the export arrived twice"},
      {{{pieceOf("x/..", "0"), "ab"}}, saveOf("x/..", "2"), "", "an export's piece needs its export's id and its offset"},
      {{{pieceOf(std::string(65, 'x'), "0"), "ab"}}, saveOf(std::string(65, 'x'), "2"), "",
       "an export's piece needs its export's id and its offset"},
      {{{pieceOf("x", "+0"), "ab"}}, saveOf("x", "2"), "", "an export's piece needs its export's id and its offset"},
      {{{pieceOf("x", "1e3"), "ab"}}, saveOf("x", "2"), "", "an export's piece needs its export's id and its offset"},
      {{{{{"x-export-id", "x"}}, "ab"}}, saveOf("x", "2"), "", "an export's piece needs its export's id and its offset"},
  };
  for (const auto& c : cases) {
    ExportPieces pieces;
    std::optional<std::string> error;
    for (const auto& [headers, bytes] : c.pieces) {
      // Only a refusal overwrites `error`, so accepted pieces after it do not clear it.
      if (auto refused = pieces.add(headers, bytes)) error = refused;
    }
    // The size header labels which case failed.
    EXPECT_EQ(error, c.pieceError) << c.save.at("x-export-size");
    EXPECT_EQ(pieces.bytesOf(c.body, c.save), (std::variant<ExportBytes, std::string>(incomplete)))
        << c.save.at("x-export-size");
  }
}

// One export more than `MAX_OPEN_EXPORTS` pushes out the first one, "e0". Every later one still
// assembles from its single byte.
TEST(ExportPieces, KeepsOnlyTheLatestOpenExports) {
  ExportPieces pieces;
  for (std::size_t i = 0; i <= MAX_OPEN_EXPORTS; ++i) {
    EXPECT_EQ(pieces.add(pieceOf("e" + std::to_string(i), "0"), "x"), std::nullopt);
  }
  EXPECT_TRUE(std::holds_alternative<std::string>(pieces.bytesOf("", saveOf("e0", "1"))));
  for (std::size_t i = 1; i <= MAX_OPEN_EXPORTS; ++i) {
    EXPECT_TRUE(std::holds_alternative<ExportBytes>(pieces.bytesOf("", saveOf("e" + std::to_string(i), "1"))));
  }
}

// A clock the test moves by hand.
struct FakeClock {
  ExportPieces::Clock::time_point now{};
  std::function<ExportPieces::Clock::time_point()> read() {
    return [this] { return now; };
  }
};

// The exports are opened one second apart. Because "e0" then gets a second piece at the latest
// time, "e1" has the oldest last activity and is the one dropped when "new" needs room. The choice
// goes by the latest piece, not by the first.
TEST(ExportPieces, DropsTheExportThatWentQuietWhenANewOneNeedsRoom) {
  FakeClock clock;
  ExportPieces pieces(clock.read());
  for (std::size_t i = 0; i < MAX_OPEN_EXPORTS; ++i) {
    EXPECT_EQ(pieces.add(pieceOf("e" + std::to_string(i), "0"), "x"), std::nullopt);
    clock.now += std::chrono::seconds(1);
  }
  // The first export is still receiving pieces; the second one went quiet.
  EXPECT_EQ(pieces.add(pieceOf("e0", "1"), "y"), std::nullopt);
  EXPECT_EQ(pieces.add(pieceOf("new", "0"), "z"), std::nullopt);
  EXPECT_EQ(pieces.bytesOf("", saveOf("e1", "1")),
            (std::variant<ExportBytes, std::string>(std::string("the export's pieces did not all arrive"))));
  EXPECT_EQ(pieces.bytesOf("", saveOf("e0", "2")), (std::variant<ExportBytes, std::string>(ExportBytes{"x", "y"})));
}

// The second constructor argument bounds the total bytes held to 10. "big" holds 3 bytes and then
// sends a piece of `MAX_EXPORT_PIECE + 1`, so the whole export, its 3 bytes included, is dropped
// and the total goes to 0. "a" adds 6 and "b" adds 3 for 9. "b"'s next 2 bytes would reach 11, so
// "b" is dropped and the total is back to 6. "c" adds 4 and reaches 10, which is exactly the bound
// and accepted.
TEST(ExportPieces, BoundsWhatUnfinishedExportsHold) {
  const std::string tooLarge = "a piece of the export is larger than 2 MiB";
  const std::string tooMuch = "the exports being saved at once are too large together; save fewer at a time";
  FakeClock clock;
  ExportPieces pieces(clock.read(), 10);

  // A piece larger than the page ever sends is refused, and its export with it.
  EXPECT_EQ(pieces.add(pieceOf("big", "0"), "abc"), std::nullopt);
  EXPECT_EQ(pieces.add(pieceOf("big", "3"), std::string(MAX_EXPORT_PIECE + 1, 'p')), tooLarge);
  EXPECT_EQ(pieces.heldBytes(), 0u);
  EXPECT_TRUE(std::holds_alternative<std::string>(pieces.bytesOf("", saveOf("big", "3"))));

  // What unfinished exports hold in all is bounded: the piece past the bound
  // is refused and drops its export; the others stay.
  EXPECT_EQ(pieces.add(pieceOf("a", "0"), "123456"), std::nullopt);
  EXPECT_EQ(pieces.add(pieceOf("b", "0"), "123"), std::nullopt);
  EXPECT_EQ(pieces.add(pieceOf("b", "3"), "45"), tooMuch);
  EXPECT_EQ(pieces.heldBytes(), 6u);
  EXPECT_EQ(pieces.add(pieceOf("c", "0"), "1234"), std::nullopt);
  // Saving "a" frees its 6 bytes, leaving 4.
  EXPECT_EQ(pieces.bytesOf("", saveOf("a", "6")), (std::variant<ExportBytes, std::string>(ExportBytes{"123456"})));
  EXPECT_EQ(pieces.heldBytes(), 4u);
  // A save that names an export wrongly still frees it.
  EXPECT_TRUE(std::holds_alternative<std::string>(pieces.bytesOf("a body", saveOf("c", "4"))));
  EXPECT_EQ(pieces.heldBytes(), 0u);

  // A piece of exactly the largest size is taken.
  ExportPieces roomy(clock.read());
  // With the default bound, one piece of exactly `MAX_EXPORT_PIECE` bytes fits.
  EXPECT_EQ(roomy.add(pieceOf("full", "0"), std::string(MAX_EXPORT_PIECE, 'p')), std::nullopt);
  EXPECT_EQ(roomy.heldBytes(), MAX_EXPORT_PIECE);
}

// `dropIdle` returns whether any export is still held after the sweep, so it is false when it
// starts from empty. "busy" stays fresh at limit − 1 s, so the first sweep drops nothing and 8
// bytes remain. At exactly the limit, "abandoned" has been quiet for the whole limit and is
// dropped, leaving 4. A further full limit later, "busy" goes as well and nothing is held.
TEST(ExportPieces, FreesAnExportAbandonedHalfway) {
  FakeClock clock;
  ExportPieces pieces(clock.read());
  EXPECT_FALSE(pieces.dropIdle());
  EXPECT_EQ(pieces.add(pieceOf("abandoned", "0"), "abcd"), std::nullopt);
  EXPECT_EQ(pieces.add(pieceOf("busy", "0"), "ab"), std::nullopt);
  clock.now += EXPORT_IDLE_LIMIT - std::chrono::seconds(1);
  EXPECT_EQ(pieces.add(pieceOf("busy", "2"), "cd"), std::nullopt);
  EXPECT_TRUE(pieces.dropIdle());
  EXPECT_EQ(pieces.heldBytes(), 8u);
  clock.now += std::chrono::seconds(1);
  EXPECT_TRUE(pieces.dropIdle());
  EXPECT_EQ(pieces.heldBytes(), 4u);
  EXPECT_TRUE(std::holds_alternative<std::string>(pieces.bytesOf("", saveOf("abandoned", "4"))));
  clock.now += EXPORT_IDLE_LIMIT;
  EXPECT_FALSE(pieces.dropIdle());
  EXPECT_EQ(pieces.heldBytes(), 0u);
}

TEST(SaveEndPayload, NamesTheSaveAndHowItEnded) {
  // The outcome is written in lowercase, and a reason member appears only for a failure.
  EXPECT_EQ(saveEndPayload("a-1", {SaveOutcome::Saved, ""}), R"({"id":"a-1","outcome":"saved"})");
  EXPECT_EQ(saveEndPayload("a-1", {SaveOutcome::Cancelled, ""}), R"({"id":"a-1","outcome":"cancelled"})");
  // The reason is written as ASCII, whatever the system's language gave.
  EXPECT_EQ(saveEndPayload("b", {SaveOutcome::Failed, "Could not save file: Accès refusé \"x\" (os error 13)"}),
            R"json({"id":"b","outcome":"failed",)json"
            R"json("reason":"Could not save file: Acc\u00e8s refus\u00e9 \"x\" (os error 13)"})json");
  // Letters, digits and hyphens make a valid id. An empty id, a space, a slash or dots, more than
  // 64 characters, or a missing header give nullopt.
  EXPECT_EQ(exportIdOf(Headers{{"x-export-id", "0f8e-AB"}}), "0f8e-AB");
  for (const std::string& bad : std::vector<std::string>{"", "a b", "x/..", std::string(65, 'x')}) {
    EXPECT_EQ(exportIdOf(Headers{{"x-export-id", bad}}), std::nullopt) << bad;
  }
  EXPECT_EQ(exportIdOf(Headers{}), std::nullopt);
}

// A missing parent folder fails with error 2. The returned reason is the same text the single
// Error message shows, titled "Save failed" with only an OK button.
TEST(OnExportPathChosen, AFailedWriteIsToldAndLeavesTheOldFile) {
  TempDir dir;
  RecordingDialogs dialogs;
  // The page hears the same words the dialog shows.
  EXPECT_EQ(onExportPathChosen(std::vector<std::string>{dir / "missing/out.csv"}, "x", dialogs),
            (SaveEnd{SaveOutcome::Failed, "Could not save file: No such file or directory (os error 2)"}));
  ASSERT_EQ(dialogs.told.size(), 1u);
  EXPECT_EQ(dialogs.told[0].kind, MessageRequest::Kind::Error);
  EXPECT_EQ(dialogs.told[0].title, "Save failed");
  EXPECT_EQ(dialogs.told[0].message, "Could not save file: No such file or directory (os error 2)");
  EXPECT_EQ(dialogs.told[0].buttons, std::vector<std::string>{"OK"});

  // Root ignores the folder's 0500 mode, so this permission case runs only for other users.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0500);
    onExportPathChosen(std::vector<std::string>{dir / "locked/out.csv"}, "x", dialogs);
    EXPECT_EQ(dialogs.told.back().message, "Could not save file: Permission denied (os error 13)");
  }

  // The disk fills up halfway (a file-size limit stands in): the file that
  // was there keeps its content.
  const std::string existing = dir.write("report.pdf", "the old report");
  // With a 64-byte file-size limit, the 4096-byte write must fail. SIGXFSZ is ignored first, so
  // the write returns EFBIG (error 27) instead of killing the process. The limit and the signal
  // action are put back before any check, so a failing check cannot leave the limit in place. The
  // old content must survive.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  onExportPathChosen(std::vector<std::string>{existing}, std::string(4096, 'n'), dialogs);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(dialogs.told.back().message, "Could not save file: File too large (os error 27)");
  EXPECT_EQ(readFile(existing), "the old report");
  // The missing folder was never made, so the count is the locked folder (only when not root) plus
  // report.pdf.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), ::geteuid() != 0 ? 2 : 1);
}

}  // namespace
}  // namespace qv::shell
