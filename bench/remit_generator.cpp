/*
 * Builds a whole 835 text from one seeded `Random`, so the same options always give the same text,
 * and any added, removed or reordered draw changes everything drawn after it. `generateRemit`
 * writes the envelope, then builds each transaction's claim loops in a separate buffer while
 * counting their segments and summing their payments. Only after that does it write the
 * transaction's ST and header segments, whose BPR amount needs that sum, followed by the buffered
 * body and an SE carrying the counted segments. `serviceLine` gives each claim its SVC loops
 * together with their amounts, and the claim totals are summed from those.
 */
#include "remit_generator.h"

#include <cstdio>
#include <vector>

namespace qv::bench {

namespace {

class Random {
 public:
  // The seed is scaled and offset by one, so seed 0 starts the state at 1. A zero state would stay
  // zero under the shifts and xors in `next`.
  explicit Random(std::uint64_t rngSeed) : state_(rngSeed * 2654435761u + 1) {}
  // Each call mixes the state with three shift-and-xor steps and returns the new state, which is
  // also the next call's starting point.
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // An integer in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    // Requires high >= low. For example, between(1, 12) takes next() % 12 (0 to 11) and adds 1.
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // True when the draw's remainder mod 100 is below `percent`, so chance(25) is true for
  // remainders 0 to 24 and chance(0) is never true.
  bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // N is deduced from the array's type, so this takes a real array rather than a pointer, and
    // the index is always below N.
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

std::string money(std::int64_t cents) {
  char buf[32];
  // Negates in unsigned arithmetic, so even the most negative int64 has a magnitude. For example,
  // -1234 prints as "-12.34" and 5 as "0.05".
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", cents < 0 ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return buf;
}

std::string date(Random& r) {
  char buf[16];
  // Days stop at 28, so every month gives a real date.
  std::snprintf(buf, sizeof buf, "2024%02d%02d", static_cast<int>(r.between(1, 12)), static_cast<int>(r.between(1, 28)));
  return buf;
}

const char* const kLast[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "LOPEZ"};
const char* const kFirst[] = {"JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA", "DAVID"};
const char* const kProcedures[] = {"99213", "99214", "99203", "85025", "80053", "36415", "93000", "71046", "97110"};
const char* const kModifiers[] = {"25", "59", "GT", "XE", "26", "TC"};
const char* const kRevenue[] = {"0250", "0300", "0450", "0636", "0710", "0120"};
const char* const kRemarks[] = {"N130", "M15", "N381", "MA130", "N20", "M80"};

// `segments` counts only what `seg` writes. Text appended straight to `out` must add its own
// count, as the transaction body does.
struct Writer {
  std::string out;
  std::size_t segments = 0;  // of the open transaction
  void seg(const std::string& s) {
    out += s;
    out += "~\n";
    ++segments;
  }
};

// `adjusted` is contractual plus patient responsibility, which equals charge minus paid.
struct Line {
  std::string text;  // the SVC loop
  std::int64_t charge = 0, paid = 0, adjusted = 0;
  std::size_t segments = 0;
};

// One service line whose CAS amounts explain charge - paid exactly.
Line serviceLine(Random& r, bool institutional, int sign, std::size_t lineNumber, const std::string& serviceDate) {
  Line line;
  std::vector<std::string> segs;
  // The amount is in cents ($25.00 to $2,500.00), and `sign` is -1 for reversals, making every
  // amount of the line negative.
  const std::int64_t charge = sign * r.between(2500, 250000);
  // The percentage is taken of the positive magnitude and then re-signed, so a reversal mirrors a
  // normal line. Charge 10000 at 20% gives 2000; at -10000 it gives -2000.
  std::int64_t contractual = sign * (charge * sign * r.between(5, 45) / 100);
  // The patient share is at most a third of what is left after the contractual amount. With charge
  // 10000 and contractual 2000, that is between(0, 2666).
  std::int64_t patient = r.chance(40) ? sign * r.between(0, (charge - contractual) * sign / 3) : 0;
  const bool denied = r.chance(8);
  // A denied line moves the whole charge to the contractual amount, so its paid amount comes out
  // as zero.
  if (denied) {
    contractual = charge;
    patient = 0;
  }
  const std::int64_t paid = charge - contractual - patient;
  std::string svc = "SVC*";
  if (institutional) svc += std::string("NU:") + r.pick(kRevenue);
  else {
    svc += std::string("HC:") + r.pick(kProcedures);
    if (r.chance(35)) svc += std::string(":") + r.pick(kModifiers);
  }
  svc += "*" + money(charge) + "*" + money(paid);
  if (institutional) svc += std::string("*") + r.pick(kRevenue);
  else svc += "*";
  svc += "*" + std::to_string(r.between(1, 4));
  if (r.chance(5)) svc += std::string("*HC:") + r.pick(kProcedures);
  segs.push_back(svc);
  segs.push_back("DTM*472*" + serviceDate);
  // The CO amount plus the two PR amounts below add up to exactly charge minus paid. For example,
  // 10000 - 2000 - 1000 leaves 7000 paid, with 500 and 500 under PR.
  segs.push_back(std::string("CAS*CO*") + (denied ? "50" : "45") + "*" + money(contractual));
  if (patient) {
    // Deductible and coinsurance in one CAS, two triplets.
    const std::int64_t deductible = patient / 2;
    segs.push_back("CAS*PR*1*" + money(deductible) + "**2*" + money(patient - deductible));
  }
  char ref[32];
  std::snprintf(ref, sizeof ref, "REF*6R*L%06zu", lineNumber);
  segs.push_back(ref);
  // Denied lines carry no AMT*B6 segment.
  if (!denied) segs.push_back("AMT*B6*" + money(charge - contractual));
  if (denied || r.chance(20)) segs.push_back(std::string("LQ*HE*") + r.pick(kRemarks));
  for (const auto& s : segs) {
    line.text += s;
    line.text += "~\n";
  }
  line.segments = segs.size();
  line.charge = charge;
  line.paid = paid;
  line.adjusted = contractual + patient;
  return line;
}

}  // namespace

std::string generateRemit(const RemitGeneratorOptions& options) {
  Random r(options.rngSeed);
  Writer w;
  // The reservation grows with the claim count (40000 claims reserve 22,404,096 bytes), which
  // limits reallocation while appending.
  w.out.reserve(options.claims * 560 + 4096);
  w.out +=
      "ISA*00*          *00*          *ZZ*BENCHPAYER     *ZZ*BENCHCLINIC    *240115*1200*^*00501*000000001*0*P*:~\n";
  w.out += "GS*HP*BENCHPAYER*BENCHCLINIC*20240115*1200*1*X*005010X221A1~\n";
  std::size_t claimNumber = 0, lineNumber = 0;
  // Zero transactions are treated as one.
  const std::size_t transactions = options.transactions ? options.transactions : 1;
  for (std::size_t t = 0; t < transactions; ++t) {
    // Claims are split evenly, with the remainder going to the first transactions: 10 claims over
    // 3 transactions gives 4, 3 and 3.
    const std::size_t claims = options.claims / transactions + (t < options.claims % transactions ? 1 : 0);
    std::string body;
    std::size_t bodySegments = 0;
    std::int64_t totalPaid = 0;
    // The body is kept apart from `w.out` because the ST and BPR segments that precede it can only
    // be written once `totalPaid` is known.
    auto seg = [&](const std::string& s) {
      body += s;
      body += "~\n";
      ++bodySegments;
    };
    seg("LX*1");
    for (std::size_t c = 0; c < claims; ++c, ++claimNumber) {
      const bool institutional = r.chance(25);
      const bool reversal = r.chance(3);
      const int sign = reversal ? -1 : 1;
      const std::string serviceDate = date(r);
      std::vector<Line> lines;
      const std::size_t lineCount = static_cast<std::size_t>(r.between(1, institutional ? 6 : 4));
      // `lineNumber` runs across every claim and transaction, and is pre-incremented so that the
      // first line is 1.
      for (std::size_t l = 0; l < lineCount; ++l) lines.push_back(serviceLine(r, institutional, sign, ++lineNumber, serviceDate));
      std::int64_t charge = 0, paid = 0, patient = 0;
      for (const Line& l : lines) {
        charge += l.charge;
        paid += l.paid;
      }
      // Some claims carry a claim-level deductible taken from the payment.
      const std::int64_t claimDeductible = !reversal && paid > 5000 && r.chance(15) ? r.between(100, paid / 2) : 0;
      paid -= claimDeductible;
      for (const Line& l : lines) patient += l.adjusted;
      // For reversals the summed adjustments are negative, so patient responsibility is written as
      // 0.
      patient = patient > 0 ? patient / 3 + claimDeductible : 0;
      char clp[160];
      // The status element is "22" for reversals, "4" for a zero payment and "1" otherwise. The
      // claim number fills both the 8-digit and the 13-digit identifiers.
      std::snprintf(clp, sizeof clp, "CLP*PCN%08zu*%s*%s*%s*%s*%s*ICN%013zu*%s*%s", claimNumber,
                    reversal ? "22" : (paid == 0 ? "4" : "1"), money(charge).c_str(), money(paid).c_str(),
                    money(patient).c_str(), institutional ? "MA" : "12", claimNumber, institutional ? "13" : "11",
                    reversal ? "8" : "1");
      seg(clp);
      // This claim-level CAS makes the claim's adjustments explain the deductible that was
      // subtracted from `paid`.
      if (claimDeductible) seg("CAS*PR*1*" + money(claimDeductible));
      seg(std::string("NM1*QC*1*") + r.pick(kLast) + "*" + r.pick(kFirst) + "****MI*M" + std::to_string(100000 + claimNumber));
      if (r.chance(30)) seg(std::string("NM1*IL*1*") + r.pick(kLast) + "*" + r.pick(kFirst) + "****MI*S" + std::to_string(claimNumber));
      if (r.chance(10)) seg(std::string("NM1*74*1*") + r.pick(kLast) + "*" + r.pick(kFirst));
      // Appending `claimNumber % 1000` to 100000000 gives at most 1000 distinct identifiers.
      seg("NM1*82*1*" + std::string(r.pick(kLast)) + "*" + r.pick(kFirst) + "****XX*1" + std::to_string(100000000 + claimNumber % 1000));
      if (institutional) seg("MIA*0***" + money(paid) + "*MA01");
      else if (r.chance(30)) seg(std::string("MOA***") + r.pick(kRemarks));
      seg("DTM*232*" + serviceDate);
      seg("DTM*233*" + serviceDate);
      seg("DTM*050*" + date(r));
      if (r.chance(50)) seg("AMT*AU*" + money(paid));
      // Each line's text is appended as-is, so its segment count has to be added by hand.
      for (const Line& l : lines) {
        body += l.text;
        bodySegments += l.segments;
      }
      totalPaid += paid;
    }
    // Provider-level adjustments: a takeback and prompt-pay interest.
    const std::int64_t takeback = r.between(1000, 50000);
    const std::int64_t interest = r.between(100, 5000);
    seg("PLB*1999999999*20241231*WO:ICN" + std::to_string(1000000 + t) + "*" + money(takeback) + "*L6:PCN" +
        std::to_string(t) + "*" + money(-interest));
    // The interest is written negative in the PLB segment, so the payment equals the claims' paid
    // total minus the PLB amounts.
    const std::int64_t payment = totalPaid - takeback + interest;

    char control[32];
    // The control number is the 1-based transaction index padded to four digits ("0001"), and it
    // is shared by ST and SE.
    std::snprintf(control, sizeof control, "%04zu", t + 1);
    // The count is reset before ST, so SE counts only this transaction, ST included.
    w.segments = 0;
    w.seg(std::string("ST*835*") + control + "*005010X221A1");
    w.seg("BPR*I*" + money(payment) + "*C*ACH*CCP*01*111000025*DA*123456789*1512345678**01*222000025*DA*987654321*20240115");
    w.seg("TRN*1*EFT" + std::to_string(900000 + t) + "*1512345678");
    w.seg("DTM*405*20240112");
    w.seg("N1*PR*BENCH HEALTH PLAN*XV*12345");
    w.seg("N3*PO BOX 1000");
    w.seg("N4*SPRINGFIELD*IL*627010000");
    w.seg("PER*CX*CLAIMS*TE*8005551212");
    w.seg("PER*BL*EDI SUPPORT*TE*8005551213*EM*EDI@EXAMPLE.COM");
    w.seg("N1*PE*BENCH FAMILY CLINIC*XX*1234567893");
    w.seg("N3*100 MAIN ST");
    w.seg("N4*SPRINGFIELD*IL*627040000");
    w.seg("REF*TJ*123456789");
    w.out += body;
    w.segments += bodySegments;
    // The + 1 counts SE itself. With the 13 header segments and a body of B segments, SE carries
    // 14 + B.
    w.seg("SE*" + std::to_string(w.segments + 1) + "*" + control);
  }
  // GE reports the number of transactions written.
  w.out += "GE*" + std::to_string(transactions) + "*1~\n";
  w.out += "IEA*1*000000001~\n";
  return w.out;
}

}  // namespace qv::bench
