// The synthetic sample data: one 837P file and three 835 files, generated for
// a given date from a fixed seed. Every person, payer and number is fictitious.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "money.h"

namespace qv {

struct DemoFile {
  std::string name;
  std::string text;  // X12 text
};

struct DemoFileSet {
  std::vector<DemoFile> files;
};

struct DemoLine {
  std::string cpt;
  std::vector<std::string> mods;
  int units = 1;
  std::string dos;   // ISO date
  std::string ctrl;  // line item control number
  Cents charge = 0;
  std::optional<std::string> paidCpt;  // the code the payer paid under, when it differs
  bool reportOriginal = false;         // whether the payer reports the billed code (SVC06)
};

struct DemoPatient {
  std::string last;
  std::string first;
  std::string id;
};

struct DemoClaim {
  std::string pcn;
  std::string payer;  // NW, MC or BH
  DemoPatient patient;
  std::vector<DemoLine> lines;
  std::string submitted;  // ISO date
  std::string scenario;
  std::string icn;
};

// The linear congruential generator (multiplier 1664525, increment 1013904223,
// modulo 2^32): each call returns the next state / 2^32.
std::function<double()> seededRandom(std::uint32_t seed);

// "-" for negative amounts, whole dollars, then "." and the cents without one
// trailing zero when the cents are not zero (12550 -> 125.5, 12505 -> 125.05).
std::string x12Amount(Cents cents);

// YYYY-MM-DD -> YYYYMMDD.
std::string compactDate(std::string_view iso);

std::vector<DemoClaim> buildDemoClaims(std::string_view today);

// The four sample files for `today` (an ISO date).
DemoFileSet buildDemoFiles(std::string_view today);

}  // namespace qv
