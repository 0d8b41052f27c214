// kvo lint's archive checker: the index, the entries' places and kinds.
#include <cstdio>
#include <set>

#include "graphics/archive.h"
#include "kvo.h"

// Pads to two digits, so archive 7 gives "07.kvo", the two-digit form kind_of reads back into a
// number.
std::string archive_file_name(int archive) {
  char name[16];
  std::snprintf(name, sizeof name, "%02d.kvo", archive);
  return name;
}

namespace {

// What an entry holds, by the format detect_format names.
std::string kind_of_entry(const std::string& format) {
  if (format == "mp3") return "MP3 music";
  if (format == "wav") return "a WAVE sound";
  if (format == "data") return "of no format the game reads";
  if (format == "ico") return "an ICO picture";
  std::string upper = format;
  // Shifts by a fixed distance, which is right only for the letters a to z: "jpeg" becomes "JPEG".
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  return "a " + upper + " picture";
}

}  // namespace

std::vector<std::string> lint_archive(const std::string& name, int archive, const std::string& file_bytes) {
  std::vector<std::string> out;
  // kvo_lint_main looks for ": error: " in the line to return 1; a warning leaves the result at 0.
  auto error = [&](const std::string& m) { out.push_back(name + ": error: " + m); };
  auto warning = [&](const std::string& m) { out.push_back(name + ": warning: " + m); };
  // Must come before data_end is computed: the unsigned subtraction would wrap on a shorter file.
  if (file_bytes.size() < index_area_bytes) {
    error("the file is " + std::to_string(file_bytes.size()) + " bytes, shorter than an archive's index (" +
          std::to_string(index_area_bytes) + " bytes)");
    return out;
  }
  const std::vector<ArchiveEntry> entries = read_archive(file_bytes);
  if (entries.empty()) warning("the index lists no entries");
  const long long data_end = static_cast<long long>(file_bytes.size() - index_area_bytes);
  std::set<int> seen;
  for (const ArchiveEntry& e : entries) {
    const std::string entry = "entry " + std::to_string(e.key);
    // The first entry takes the key even if it then fails a check below, so a later one with the
    // same key is never examined.
    if (!seen.insert(e.key).second) {
      warning("key " + std::to_string(e.key) + " is listed twice; the game reads only the first");
      continue;
    }
    if (e.size <= 0) {
      error(entry + " is empty");
      continue;
    }
    // Offsets count from the end of the index area. With 1000 data bytes, offset 900 and size 100
    // just fit; size 101 is an error. The sum is widened so that it cannot overflow an int.
    if (e.offset < 0 || static_cast<long long>(e.offset) + e.size > data_end) {
      error(entry + " (offset " + std::to_string(e.offset) + ", " + std::to_string(e.size) +
            " bytes) lies outside the archive's data");
      continue;
    }
    const std::string format = detect_format(e.bytes);
    const bool picture = format == "bmp" || format == "jpeg" || format == "gif" || format == "png" || format == "ico";
    if (archive == 0 && format != "mp3") {
      error(entry + " is " + kind_of_entry(format) + "; the music archive holds MP3 files");
    } else if (archive == 1 && format != "wav") {
      error(entry + " is " + kind_of_entry(format) + "; the sound archive holds WAVE files");
    } else if (archive > 1 && !picture) {
      error(entry + " is " + kind_of_entry(format) + ", not a picture");
    }
  }
  return out;
}
