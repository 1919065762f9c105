// The views' queries through the engine's exports (native build), over the
// analysis of generated remittances: by default 500 files of 200 claims each
// (100,000 claims) with submitted claims for most of them, as analysis_bench
// makes them. Runs the steps of views_bench_plan.json and reports each one's
// time (median and longest where a step makes several calls) and the size of
// its answers, then the peak resident memory.
//
//   views_bench [files] [claims per file] [--remits-only] [--write <dir>]
//
// --write also stores the generated 835 files in <dir> for views_bench_wasm.mjs.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/analyze.h"
#include "analysis_inputs.h"
#include "engine/abi/store.h"
#include "engine_entries.h"

namespace {

using Clock = std::chrono::steady_clock;

// One call's elapsed milliseconds and its answer body.
struct Timed {
  double ms = 0;
  std::string body;
};

// Times a single entry call. A non-zero status prints the body and ends the program with status 1,
// so no step ever reports a failed answer.
Timed call(const std::string& entry, const nlohmann::json& args) {
  const auto start = Clock::now();
  qv::test::EntryAnswer answer = qv::test::callEntry(entry, args);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (answer.status != 0) {
    std::fprintf(stderr, "%s failed: %s\n", entry.c_str(), answer.body.c_str());
    std::exit(1);
  }
  return {ms, std::move(answer.body)};
}

// Takes `times` by copy and sorts it. A step with several calls reports the middle element (index
// size/2) and the largest. Bytes are shown in kB of 1000.
void report(const std::string& label, std::vector<double> times, std::size_t bytes) {
  std::sort(times.begin(), times.end());
  if (times.size() == 1)
    std::printf("%-48s %8.2f ms          %9.1f kB\n", label.c_str(), times[0], static_cast<double>(bytes) / 1e3);
  else
    std::printf("%-48s %8.2f ms median, %.2f ms longest of %zu calls, %.1f kB\n", label.c_str(),
                times[times.size() / 2], times.back(), times.size(), static_cast<double>(bytes) / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 500, claimsPerFile = 200;
  bool remitsOnly = false;
  std::string writeDir;
  std::vector<std::string> numbers;
  // Flags may appear anywhere. The remaining arguments are read positionally, the first as the
  // file count and the second as claims per file.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--remits-only") remitsOnly = true;
    else if (arg == "--write" && i + 1 < argc) writeDir = argv[++i];
    else numbers.push_back(arg);
  }
  if (!numbers.empty()) files = std::strtoul(numbers[0].c_str(), nullptr, 10);
  if (numbers.size() > 1) claimsPerFile = std::strtoul(numbers[1].c_str(), nullptr, 10);

  qv::bench::AnalysisInputs inputs(files, claimsPerFile);
  if (remitsOnly) {
    inputs.submissions.clear();
    // The options are reset along with the submissions. `today` is set after this, so both modes
    // use the same fixed date.
    inputs.options = {};
  }
  inputs.options.today = "2024-12-31";
  if (!writeDir.empty()) {
    std::filesystem::create_directories(writeDir);
    // Each file's text is generated again from its index, so the written files match the analysed
    // ones.
    for (std::size_t i = 0; i < files; ++i)
      std::ofstream(writeDir + "/era" + std::to_string(i) + ".835", std::ios::binary)
          << qv::bench::analysisRemitText(i, claimsPerFile);
  }
  // The files held in the engine's store, as the page's files are.
  qv::EngineStore& store = qv::engineStore();
  qv::AnalysisSources sources;
  std::vector<const qv::RemitFile*> remits;
  std::vector<const qv::SubmissionFile*> submissions;
  for (qv::RemitFile& remit : inputs.remits) {
    // The store receives a shared owner of each file. The raw pointers passed to `analyze` depend
    // on the store keeping it.
    auto held = std::make_shared<const qv::RemitFile>(std::move(remit));
    sources.remits.push_back(store.keepRemit(held));
    remits.push_back(held.get());
  }
  for (qv::SubmissionFile& submission : inputs.submissions) {
    auto held = std::make_shared<const qv::SubmissionFile>(std::move(submission));
    sources.submissions.push_back(store.keepSubmission(held));
    submissions.push_back(held.get());
  }
  auto analysis = std::make_shared<const qv::Analysis>(qv::analyze(remits, submissions, inputs.options));
  const qv::EngineHandle handle = store.keepAnalysis(analysis, sources);
  std::printf("analysis: %zu files, %lld claims, %zu lines, %zu items%s\n", files,
              static_cast<long long>(analysis->summary.claims), analysis->lines.size(), analysis->items.size(),
              remitsOnly ? " (remittances only)" : "");

  // These are the values that `bindPlaceholders` substitutes for "$analysis", "$remits" and
  // "$submissions" in each step's args from the plan.
  const nlohmann::json handles = {{"$analysis", handle}, {"$remits", sources.remits}, {"$submissions", sources.submissions}};
  std::ifstream planFile(std::filesystem::path(QV_BENCH_DIR) / "views_bench_plan.json");
  const auto plan = nlohmann::json::parse(planFile);
  for (const auto& step : plan["steps"]) {
    const std::string label = step["label"];
    std::vector<double> times;
    std::size_t bytes = 0;
    if (step.contains("setWorkItems")) {
      const std::size_t n = step["setWorkItems"];
      // The keys are fetched untimed. Only the `set_work_items` call is measured, and the reported
      // size is that of the request rather than the answer.
      const auto keys = nlohmann::json::parse(call("queue_window", {{"analysis", handle}, {"status", "all"}, {"count", n}}).body);
      nlohmann::json items = nlohmann::json::object();
      for (const auto& row : keys["rows"])
        items[row["key"].get<std::string>()] = {{"status", "recovered"}, {"updatedAt", "2024-12-31T10:00:00.000Z"}};
      const Timed t = call("set_work_items", {{"items", items}});
      times.push_back(t.ms);
      bytes = items.dump().size();
    } else if (step.contains("setWorkItem")) {
      // Marks the first queue row. The answer size is not recorded, so it is reported as 0 kB.
      const auto first = nlohmann::json::parse(call("queue_window", {{"analysis", handle}, {"status", "all"}, {"count", 1}}).body);
      const nlohmann::json args = {{"key", first["rows"][0]["key"]},
                                   {"item", {{"status", "written_off"}, {"updatedAt", "2024-12-31T10:01:00.000Z"}}}};
      times.push_back(call("set_work_item", args).ms);
    } else if (step.contains("depositsFromPayments")) {
      // One deposit per payment (its net amount, date and trace) and as many that no payment explains.
      const auto all = nlohmann::json::parse(
          call("payment_cards", {{"remits", sources.remits}, {"count", 1u << 30}}).body)["cards"];
      nlohmann::json deposits = nlohmann::json::array();
      std::size_t n = 0;
      for (const auto& card : all) {
        // Cards with a net amount of zero or less get no deposits.
        if (card["net"].get<long long>() <= 0) continue;
        deposits.push_back({{"id", "bcsv:" + std::to_string(n)}, {"source", "CSV"}, {"fileName", "bench.csv"},
                            {"date", card["paymentDate"]}, {"amount", card["net"]}, {"trace", card["trace"]},
                            {"description", "ACH CREDIT"}});
        // The unmatched deposit has an empty trace and amount 100 + n, so the first card yields
        // ids bcsv:0 and bcsv:1, the second of them with amount 100.
        deposits.push_back({{"id", "bcsv:" + std::to_string(n + 1)}, {"source", "CSV"}, {"fileName", "bench.csv"},
                            {"date", card["paymentDate"]}, {"amount", 100 + n}, {"trace", ""}, {"description", "OTHER"}});
        n += 2;
      }
      nlohmann::json args = qv::test::bindPlaceholders(step["args"], handles);
      // The generated deposits replace any deposits given in the plan's args.
      args["deposits"] = deposits;
      const Timed t = call(step["entry"], args);
      times.push_back(t.ms);
      bytes = t.body.size();
    } else if (step.contains("scroll")) {
      nlohmann::json args = qv::test::bindPlaceholders(step["args"], handles);
      const std::size_t count = args["count"];
      // Pages through windows until one reaches the reported total. With count 100 and total 250,
      // the offsets are 0, 100 and 200, and the sizes of all windows are summed.
      for (std::size_t offset = 0;; offset += count) {
        args["offset"] = offset;
        const Timed t = call(step["entry"], args);
        times.push_back(t.ms);
        bytes += t.body.size();
        if (offset + count >= nlohmann::json::parse(t.body)["total"].get<std::size_t>()) break;
      }
      // The summed time of all windows is printed as its own line before the per-call report.
      const double total = [&] { double s = 0; for (double t : times) s += t; return s; }();
      std::printf("%-48s %8.1f ms in all\n", (label + " (all windows)").c_str(), total);
    } else if (step.contains("searches")) {
      for (const auto& search : step["searches"]) {
        nlohmann::json args = qv::test::bindPlaceholders(step["args"], handles);
        args["search"] = search;
        const Timed t = call(step["entry"], args);
        times.push_back(t.ms);
        // Each search makes its own call, and the largest answer is reported.
        bytes = std::max(bytes, t.body.size());
      }
    } else {
      const Timed t = call(step["entry"], qv::test::bindPlaceholders(step["args"], handles));
      times.push_back(t.ms);
      bytes = t.body.size();
    }
    report(label, times, bytes);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // `ru_maxrss` is in kilobytes on Linux. The peak covers the whole run, including building the
  // analysis.
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
