/*
 * Writes each file's heading and segment text into a PieceText, offering it a piece after each
 * file.
 */
#include "raw_x12.h"

namespace qv {

std::string exportRawX12(const std::vector<const RemitFile*>& remitFiles, PhiRedactor& redactor) {
  PieceText out;
  writeRawX12(remitFiles, redactor, out);
  return out.take();
}

void writeRawX12(const std::vector<const RemitFile*>& remitFiles, PhiRedactor& redactor, PieceText& out) {
  bool first = true;
  for (const RemitFile* file : remitFiles) {
    std::string& text = out.text();
    // The separator goes before every file but the first, so nothing trails the last one.
    if (!first) text += "\n\n";
    first = false;
    text.append("### ").append(file->name).append("\n").append(rawSegmentText(*file, redactor));
    out.rowDone();
  }
}

}  // namespace qv
