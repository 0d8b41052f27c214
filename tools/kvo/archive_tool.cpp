// kvo archive pack / list / extract.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "graphics/archive.h"
#include "kvo.h"
#include "platform/common/files.h"

namespace {

// Archives here hold the entries' bytes first, each byte shifted by a constant, and a plain text
// index of fixed size at the very end. Packing collects inputs from KEY=FILE pairs or from a
// folder, and build_archive checks them and joins them in memory before the output is written.
// Listing and extracting go through ArchiveFile, which fetches pieces of the file on demand, while
// read_archive decodes an archive already held in a string. The commands return 0 on success, 1 on
// a failure told on standard error and 2 with the usage text.
const char usage[] =
    "usage: kvo archive pack -o NN.kvo KEY=FILE...   pack files under the given keys\n"
    "       kvo archive pack DIR -o NN.kvo           pack a folder of files named KEY.ext\n"
    "       kvo archive list NN.kvo                  key, offset, size and format of each entry\n"
    "       kvo archive extract NN.kvo DIR           write each entry to DIR/KEY.ext\n";

// A whole decimal key, optionally negative, within the range of an int.
bool parse_key(const std::string& text, int* key) {
  // Eleven characters is the length of "-2147483648"; the cap also keeps the sum below from
  // overflowing a long long. Leading zeros pass, so "007" and "7" are the same key.
  if (text.empty() || text.size() > 11) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  // Tested after the sign is applied, as the range is uneven: -2147483648 is a key, 2147483648 is
  // not.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *key = static_cast<int>(v);
  return true;
}

bool is_picture_format(const char* format) {
  // These names must match the ones detect_format returns; build_archive applies the picture size
  // limit by them.
  return std::strcmp(format, "bmp") == 0 || std::strcmp(format, "jpeg") == 0 || std::strcmp(format, "gif") == 0 ||
         std::strcmp(format, "png") == 0 || std::strcmp(format, "ico") == 0;
}

const char* extension_of(const char* format) {
  if (std::strcmp(format, "jpeg") == 0) return "jpg";
  if (std::strcmp(format, "data") == 0) return "bin";
  return format;
}

}  // namespace

// Works in three passes: names and keys, then sizes, then contents. On failure *error holds the
// reason, and *entries may already hold some of the files if a read in the last pass failed.
bool gather_folder(const std::string& dir, std::vector<ArchiveInput>* entries, std::string* error, int archive,
                   const std::string& root) {
  // A folder or entry reached through a link that leads out of the source
  // folder is named, and nothing of it read.
  const auto leads_out = [&](const std::string& path) {
    std::string part;
    // An empty root turns the link check off.
    const std::string reason = root.empty() ? "" : link_fault(root, path, &part);
    // The folder's own name is left off the reason because build_files puts it in front of the
    // message.
    if (!reason.empty()) *error = part == dir ? reason : part + ": " + reason;
    return !reason.empty();
  };
  if (leads_out(dir)) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    *error = "cannot read folder " + dir;
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir gives names in no set order; sorting makes the result and the first error told the
  // same on each run.
  std::sort(names.begin(), names.end());
  std::vector<ArchiveInput> found;
  for (const std::string& name : names) {
    ArchiveInput in;
    in.name = dir + "/" + name;
    // The key ends at the first dot, so "12.old.png" has key 12, and a name without a dot is taken
    // whole. A hidden file such as ".cache" has an empty key and fails the whole folder.
    if (!parse_key(name.substr(0, name.find('.')), &in.key)) {
      *error = in.name + ": file name is not KEY.ext with a decimal KEY";
      return false;
    }
    found.push_back(std::move(in));
  }
  if (found.size() > static_cast<size_t>(archive_slot_count)) {
    *error = std::to_string(found.size()) + " entries; an archive holds at most " + std::to_string(archive_slot_count);
    return false;
  }
  // Every entry's size from its status first: nothing is read of a folder
  // that would not make an archive.
  const bool pictures = archive >= 2;
  // The archive's number decides here, not the content: from number 2 up, each file is held to the
  // picture limit, whatever its format.
  const size_t entry_limit = pictures ? picture_block_bytes : archive_entry_limit;
  // The index takes its full area however few the entries, so it counts toward the file's size
  // from the start.
  unsigned long long total = index_area_bytes;
  for (const ArchiveInput& in : found) {
    if (leads_out(in.name)) return false;
    long long size = 0;
    // Opened only to learn the size and closed at once, so a large folder never holds many
    // descriptors.
    const int fd = open_input(in.name, root, &size, error);
    if (fd < 0) return false;
    ::close(fd);
    if (pictures && static_cast<unsigned long long>(size) > entry_limit) {
      *error = in.name + ": a picture entry holds at most " + std::to_string(picture_block_bytes) + " bytes";
      return false;
    }
    total += static_cast<unsigned long long>(size);
    if (total > archive_file_limit) {
      *error = in.name + ": the archive would pass 2 GiB, beyond what its offsets can address";
      return false;
    }
  }
  for (ArchiveInput& in : found) {
    if (!read_file(in.name, entry_limit, &in.bytes, error, root)) return false;
    entries->push_back(std::move(in));
  }
  // Key order differs from name order: "10.png" sorts before "2.png" by name but after it by key.
  // Being stable, the sort keeps files with equal keys in name order, so build_archive's duplicate
  // error names the later one.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const ArchiveInput& a, const ArchiveInput& b) { return a.key < b.key; });
  return true;
}

namespace {

// Entries keep the order of the command line; unlike gather_folder, nothing is sorted by key. The
// first '=' splits the pair, so the file name may contain more of them.
bool gather_pairs(const std::vector<std::string>& pairs, std::vector<ArchiveInput>* entries, std::string* error) {
  for (const std::string& pair : pairs) {
    const size_t eq = pair.find('=');
    ArchiveInput in;
    if (eq == std::string::npos || !parse_key(pair.substr(0, eq), &in.key)) {
      *error = pair + ": expected KEY=FILE with a decimal KEY";
      return false;
    }
    in.name = pair.substr(eq + 1);
    if (!read_file(in.name, archive_entry_limit, &in.bytes, error)) return false;
    entries->push_back(std::move(in));
  }
  return true;
}

int pack(const std::vector<std::string>& args) {
  std::string output, folder;
  std::vector<std::string> pairs;
  for (size_t i = 1; i < args.size(); ++i) {
    // Tested before the '=' case, so the output's name may contain '='. If -o is repeated, the
    // last one counts.
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i].find('=') != std::string::npos) {
      pairs.push_back(args[i]);
    } else if (folder.empty()) {
      folder = args[i];
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  // The two empty() results are equal when both a folder and pairs were given, or neither; exactly
  // one kind of input is allowed.
  if (output.empty() || (folder.empty() == pairs.empty())) {
    std::cerr << usage;
    return 2;
  }
  std::vector<ArchiveInput> entries;
  std::string error, built;
  const bool ok = folder.empty() ? gather_pairs(pairs, &entries, &error) : gather_folder(folder, &entries, &error);
  if (!ok || !build_archive(entries, &built, &error)) {
    std::cerr << "kvo: " << error << "\n";
    return 1;
  }
  // Reached only when the whole archive is built, so bad input leaves an existing output file
  // alone.
  if (!write_file(output, built, &error)) {
    std::cerr << "kvo: " << error << "\n";
    return 1;
  }
  return 0;
}

// An archive file read where it lies: the index from the file's end, and of
// each entry only the bytes asked for, so a file of any size costs no more
// memory than its index and one block.
class ArchiveFile {
 public:
  // A failure leaves fd_ at -1 and is not reported here; callers must ask is_open before reading.
  explicit ArchiveFile(const std::string& path) {
    // Only a regular file: a FIFO would block the open, a folder read as empty.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // The check is made on the open descriptor, not the path, so the file examined is the one read
    // later.
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
      size_ = st.st_size;
    } else if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // The records as the game reads them, their bytes left empty.
  bool records(std::vector<ArchiveEntry>* out) const {
    // A file shorter than the index area is scanned whole from byte 0, as read_archive does.
    const long long start = size_ >= static_cast<long long>(index_area_bytes) ? size_ - index_area_bytes : 0;
    std::string area;
    if (!read_at(start, static_cast<size_t>(size_ - start), &area)) return false;
    int32_t keys[archive_slot_count], offsets[archive_slot_count], sizes[archive_slot_count];
    const int n = scan_archive_index(reinterpret_cast<const uint8_t*>(area.data()), area.size(), keys, offsets, sizes);
    for (int i = 0; i < n; ++i) out->push_back({keys[i], offsets[i], sizes[i], {}});
    return true;
  }

  // How many bytes of the entry lie inside the file.
  long long inside(const ArchiveEntry& e) const {
    // A record pointing outside the file counts as zero bytes, not as an error. With a file of
    // 1000 bytes, offset 900 and size 300 give 100.
    if (e.offset < 0 || e.size <= 0 || e.offset >= size_) return 0;
    return std::min<long long>(e.size, size_ - e.offset);
  }

  // Up to n bytes of the entry from its byte `from`, unscrambled.
  bool entry_bytes(const ArchiveEntry& e, long long from, size_t n, std::string* out) const {
    // Past the entry's end this goes negative and is clamped to 0. A read of zero bytes makes no
    // pread call, so even a record with a negative offset gives an empty string and true.
    const long long left = inside(e) - from;
    if (!read_at(e.offset + from, static_cast<size_t>(std::clamp<long long>(left, 0, static_cast<long long>(n))), out))
      return false;
    // Undoes build_archive's addition; both wrap modulo 256, so each byte value comes back.
    for (char& c : *out) c = static_cast<char>(static_cast<uint8_t>(c) - entry_scramble_constant);
    return true;
  }

 private:
  bool read_at(long long at, size_t n, std::string* out) const {
    out->resize(n);
    size_t done = 0;
    while (done < n) {
      // pread may return fewer bytes than asked, hence the loop. Getting 0 means the file ended
      // before the size taken at opening, and counts as a failure.
      const ssize_t got = ::pread(fd_, out->data() + done, n - done, static_cast<off_t>(at + done));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

  int fd_ = -1;
  long long size_ = 0;
};

// Enough of an entry's first bytes to tell its format.
constexpr size_t format_bytes = 16;
// Entries go from the archive to their files through a block of this size.
constexpr size_t transfer_bytes = size_t{1} << 20;

// detect_format looks at 12 bytes at most, within format_bytes. An entry with no bytes in the file
// is "data" with *ok true; when *ok is false the name returned means nothing.
const char* entry_format(const ArchiveFile& archive, const ArchiveEntry& e, bool* ok) {
  std::string head;
  *ok = archive.entry_bytes(e, 0, format_bytes, &head);
  return detect_format(head);
}

// Writes the whole entry to path or nothing, block by block into a new
// temporary file that replaces path when complete, as write_file does.
bool write_entry(const ArchiveFile& archive, const ArchiveEntry& e, const std::string& path) {
  ReplaceFile file = replace_begin(path.c_str());
  if (file.fd < 0) return false;
  bool ok = true;
  std::string block;
  // Steps by the bytes really read: 2,500,000 bytes go as 1,048,576, 1,048,576 and 402,848. An
  // entry with nothing inside the file skips the loop and becomes an empty file.
  for (long long from = 0; ok && from < archive.inside(e); from += static_cast<long long>(block.size())) {
    ok = archive.entry_bytes(e, from, transfer_bytes, &block) &&
         replace_write(file, block.data(), block.size(), path.c_str());
  }
  // Called after a failure too, with ok telling it whether to put the file in place.
  return replace_end(file, path.c_str(), ok) != 0;
}

int list(const std::string& path) {
  const ArchiveFile archive(path);
  std::vector<ArchiveEntry> entries;
  if (!archive.is_open() || !archive.records(&entries)) {
    std::cerr << "kvo: cannot read " << path << "\n";
    return 1;
  }
  std::printf("%11s %11s %11s  %s\n", "key", "offset", "size", "format");
  for (const ArchiveEntry& e : entries) {
    bool ok;
    const char* format = entry_format(archive, e, &ok);
    if (!ok) {
      std::cerr << "kvo: cannot read " << path << "\n";
      return 1;
    }
    // The size column shows what the record claims, even when fewer bytes are there. Records
    // repeating a key are listed too, though extract skips them.
    std::printf("%11d %11d %11d  %s%s\n", e.key, e.offset, e.size, format,
                archive.inside(e) < e.size ? "  (cut: lies partly outside the file)" : "");
  }
  return 0;
}

// Stops at the first entry that fails; files written before it stay. The result of mkdir is not
// looked at, since the folder may exist already, and a real failure shows when the first entry is
// written.
int extract(const std::string& path, const std::string& dir) {
  const ArchiveFile archive(path);
  std::vector<ArchiveEntry> entries;
  if (!archive.is_open() || !archive.records(&entries)) {
    std::cerr << "kvo: cannot read " << path << "\n";
    return 1;
  }
  ::mkdir(dir.c_str(), 0755);
  std::set<int> written;
  for (const ArchiveEntry& e : entries) {
    // The first record of a key wins.
    if (!written.insert(e.key).second) {
      std::cerr << "kvo: key " << e.key << " appears again at offset " << e.offset
                << "; the game never reads it, skipped\n";
      continue;
    }
    bool ok;
    const char* format = entry_format(archive, e, &ok);
    // The name has the KEY.ext form that gather_folder takes, so an extracted folder can be packed
    // again.
    const std::string out = dir + "/" + std::to_string(e.key) + "." + extension_of(format);
    if (!ok || !write_entry(archive, e, out)) {
      std::cerr << "kvo: cannot write " << out << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Sets *out only on success. An entry's place in the vector decides both its record number and
// where its bytes lie.
bool build_archive(const std::vector<ArchiveInput>& entries, std::string* out, std::string* error) {
  if (entries.size() > static_cast<size_t>(archive_slot_count)) {
    *error =
        std::to_string(entries.size()) + " entries; an archive holds at most " + std::to_string(archive_slot_count);
    return false;
  }
  std::set<int> keys;
  std::string data, index;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveInput& e = entries[i];
    if (!keys.insert(e.key).second) {
      *error = e.name + ": key " + std::to_string(e.key) + " is used twice";
      return false;
    }
    // Goes by the content, so it also catches a picture given as a pair or put in an archive
    // numbered below 2.
    if (is_picture_format(detect_format(e.bytes)) && e.bytes.size() > picture_block_bytes) {
      *error = e.name + ": a picture entry holds at most " + std::to_string(picture_block_bytes) + " bytes";
      return false;
    }
    // 0x7FFFFFFF is the largest signed 32-bit number, the type offsets and sizes are read back
    // into. The index is counted in, so the limit holds for the whole file.
    if (data.size() + e.bytes.size() + index_area_bytes > 0x7FFFFFFFu) {
      *error = e.name + ": the archive would pass 2 GiB, beyond what its offsets can address";
      return false;
    }
    char record[index_record_bytes + 1];
    // The offset is the data's length before this entry is added. Key 12 with 340 bytes, then key
    // 13 with 50, give "file0000,12,0,340," and "file0001,13,340,50,".
    std::snprintf(record, sizeof record, "file%04zu,%d,%zu,%zu,", i, e.key, data.size(), e.bytes.size());
    std::string r = record;
    // Padding gives each record the same width, whatever the length of its numbers.
    r.resize(index_record_bytes, ' ');
    index += r;
    const size_t at = data.size();
    data += e.bytes;
    // Starts at this entry's first byte; the earlier entries are already shifted and must not be
    // shifted again.
    for (size_t b = at; b < data.size(); ++b)
      data[b] = static_cast<char>(static_cast<uint8_t>(data[b]) + entry_scramble_constant);
  }
  // Readers find the index by counting this many bytes back from the file's end, so it is padded
  // to full length even for an empty archive.
  index.resize(index_area_bytes, ' ');
  *out = data + index;
  return true;
}

// Records with an impossible offset or size are kept, with empty bytes, so the result has one
// element per record found.
std::vector<ArchiveEntry> read_archive(const std::string& file_bytes) {
  int32_t keys[archive_slot_count], offsets[archive_slot_count], sizes[archive_slot_count];
  const size_t start = file_bytes.size() >= index_area_bytes ? file_bytes.size() - index_area_bytes : 0;
  const int n = scan_archive_index(reinterpret_cast<const uint8_t*>(file_bytes.data()) + start,
                                   file_bytes.size() - start, keys, offsets, sizes);
  std::vector<ArchiveEntry> out;
  for (int i = 0; i < n; ++i) {
    ArchiveEntry e{keys[i], offsets[i], sizes[i], {}};
    if (e.offset >= 0 && e.size > 0 && static_cast<size_t>(e.offset) < file_bytes.size()) {
      // substr stops at the end of the file, so bytes can be shorter than the size field, which
      // keeps the recorded value.
      e.bytes = file_bytes.substr(static_cast<size_t>(e.offset), static_cast<size_t>(e.size));
      for (char& c : e.bytes) c = static_cast<char>(static_cast<uint8_t>(c) - entry_scramble_constant);
    }
    out.push_back(std::move(e));
  }
  return out;
}

const char* detect_format(const std::string& b) {
  // Takes the length explicitly because some signatures contain zero bytes, which would end a C
  // string early.
  auto starts = [&](const char* magic, size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
  if (starts("BM", 2)) return "bmp";
  if (starts("\xFF\xD8\xFF", 3)) return "jpeg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
  if (starts("\0\0\1\0", 4) || starts("\0\0\2\0", 4)) return "ico";
  // Bytes 4 to 7 hold the RIFF length, which varies, so they are skipped.
  if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.data() + 8, "WAVE", 4) == 0) return "wav";
  // Without an ID3 tag, an MP3 frame starts with eleven set bits: FF FB passes, as FB & E0 is E0.
  // A JPEG's FF D8 would not, since D8 & E0 is C0.
  if (starts("ID3", 3) ||
      (b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0xFF && (static_cast<uint8_t>(b[1]) & 0xE0) == 0xE0))
    return "mp3";
  return "data";
}

int kvo_archive_main(const std::vector<std::string>& args) {
  // pack takes a varying number of arguments and checks them itself; the other two need an exact
  // count.
  if (!args.empty() && args[0] == "pack") return pack(args);
  if (args.size() == 2 && args[0] == "list") return list(args[1]);
  if (args.size() == 3 && args[0] == "extract") return extract(args[1], args[2]);
  std::cerr << usage;
  return 2;
}
