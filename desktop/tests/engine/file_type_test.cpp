// Telling file types apart from the first characters of their text.
#include <gtest/gtest.h>

#include <string>

#include "ingest/file_type.h"

namespace qv {
namespace {

std::string replaceAll(std::string text, char from, const std::string& to) {
  std::string out;
  for (char c : text) out += c == from ? to : std::string(1, c);
  return out;
}

TEST(SniffFileType, ByTransactionSetOrFirstLine) {
  const struct {
    std::string text;
    FileType type;
  } cases[] = {
      {"ISA*00~GS*HP~ST*835*0001~", FileType::X835},
      {"ST|837|0001~", FileType::X837},
      {"xxST^277^1", FileType::Ack},
      {"ST*999*0001~AK2*837*0001~", FileType::Ack},  // acknowledges an 837, is an acknowledgement
      {"ST*270*0001~", FileType::Unknown},
      {"ST*83A~ST*837*1", FileType::X837},
      // An "ST" that ends a sender id, followed by a date, is passed over.
      {"GS*HC*1234CMST*20111219*1811~ST*837*0001~", FileType::X837},
      {"ST*270*1~ST*271*2~", FileType::Unknown},
      // The element separator that the ISA declares.
      {"ISA~00~          ~01~SECRET    ~ZZ~SUBMITTERS.ID  ~ZZ~RECEIVERS.ID   ~030101~1253~U~00501~000000905~1~T~^_\n"
       "GS~HC~S~R~19991231~0802~1~X~005010X222A1_\nST~837~987654_",
       FileType::X837},
      {"ST~837~1", FileType::Unknown},
      // A non-ASCII element separator (U+00D6).
      {replaceAll("ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *030409*0701*U*00401*"
                  "0000000001*0*T*:~\nST*835*1~\nBPR*I~\nSE*3*1~",
                  '*', "\xC3\x96"),
       FileType::X835},
      {"claim,dos,cpt\n1,2,3\n", FileType::Csv},
      {"claim\tdos\n", FileType::Csv},
      {"claim;dos\r\n", FileType::Csv},
      {"claim,dos,cpt", FileType::Unknown},  // no line feed
      {"claim|dos|cpt\n", FileType::Unknown},  // pipes alone
      {"claim dos\nx,y\n", FileType::Unknown},  // only the first line counts
      // Binary data is no CSV, whatever separators it holds: a NUL, or more
      // than one control character in 32 (random bytes decoded as windows-1252).
      {std::string("a,b\0c\n1,2\n", 11), FileType::Unknown},
      {"a,b\x01\x02\n\x03\x04\x05" + std::string(40, 'x'), FileType::Unknown},
      {"a,b\n\xC2\x81\xC2\x8D\xC2\x90xxxxxxxxxx", FileType::Unknown},
      // Text with a stray control character or accented names stays a CSV.
      {"claim,name\f\n1,MU\xC3\x91OZ JOS\xC3\x89\n2,\xC3\x89LISE\n\x1A", FileType::Csv},
      {std::string(4000, 'x') + "\nST*835*1", FileType::Unknown},
      {std::string(3990, 'x') + "ST*835*1", FileType::X835},
      {"", FileType::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(sniffFileType(c.text), c.type) << c.text.substr(0, 40);
  // A pipe-delimited export may be a report whose header a search finds; an
  // "ST|" and three digits inside a row ("VISIT EST|39644") is no transaction.
  EXPECT_TRUE(mayBeTitledCsv("Fee|Date|Service Code|Claim ID\n218.50|5/29/2025|99213 - OFFICE VISIT EST|39644\n"));
  EXPECT_FALSE(mayBeTitledCsv("Notes\nST|270|0001~\n"));
}

}  // namespace
}  // namespace qv
