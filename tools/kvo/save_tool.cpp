// kvo save dump / write: slot files as JSON and back.
#include <climits>
#include <cstring>
#include <iostream>

#include "kvo.h"
#include "persist/savefile.h"
#include "platform/common/encoding.h"
#include "platform/common/json.h"
#include "text/choice.h"

namespace {

// The text fields' limits in bytes of CP932, as the game's buffers hold them.
constexpr size_t time_stamp_limit = save_time_stamp_size - 1;
constexpr size_t script_name_limit = 49;
// One byte is kept for the terminating zero. The limit counts bytes, not characters, and a kana or
// kanji takes two in CP932.
constexpr size_t page_text_limit_bytes = restored_page_text_size - 1;
constexpr size_t choice_text_limit = choice_text_size - 1;
// A save's JSON is a few kilobytes: its texts, each character escaped, and
// 201 flags. What passes a megabyte is no save.
constexpr size_t save_json_limit = size_t{1} << 20;

std::string number(long long v) { return std::to_string(v); }

// Reads the fields of a plain save text and prints them; stops at the
// first field the text ends before.
struct Dumper {
  // Left open on purpose: dump_save adds the closing brace, so a dump that stopped early is still
  // a complete JSON object.
  std::string json = "{";
  bool first = true;
  // Holds the longest possible save text and its zero, so no single field can outgrow it. That is
  // why text() does not look at `fits`.
  char buffer[save_text_limit + 1];

  void key(const char* name) {
    json += std::string(first ? "\n  " : ",\n  ") + json_string(name) + ": ";
    first = false;
  }
  // The key is written only after the read succeeds. A failed read therefore leaves no key without
  // a value in the JSON.
  bool integer(const char* name) {
    int32_t v;
    if (!read_int_field(&v)) return false;
    key(name);
    json += number(v);
    return true;
  }
  // Yields the next text field as a quoted JSON string without a key, for use both as a named
  // member and as an array element.
  bool text(std::string* out) {
    bool fits;
    if (!read_text_field(buffer, sizeof buffer, &fits)) return false;
    *out = json_string(cp932_to_utf8(buffer, std::strlen(buffer)));
    return true;
  }
  bool text(const char* name) {
    std::string t;
    if (!text(&t)) return false;
    key(name);
    json += t;
    return true;
  }
  // The array is collected apart and joined to json only when whole. If the text ends inside it,
  // the elements already read are dropped rather than leaving an unclosed bracket.
  bool texts(const char* name, int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      std::string t;
      if (!text(&t)) return false;
      list += (i ? ", " : "") + t;
    }
    key(name);
    json += list + "]";
    return true;
  }
  bool flags() {
    std::string list = "[";
    for (int i = 0; i < saved_flag_count; ++i) {
      int32_t v;
      if (!read_int_field(&v)) return false;
      list += (i ? ", " : "") + number(v);
    }
    key("game_flags");
    json += list + "]";
    return true;
  }
  // The fields carry no names in the file, so this order is the format and must stay the same as
  // in Builder::build. The && chain stops at the first missing field.
  bool all() {
    if (!text("time_stamp") || !integer("resume_state")) return false;
    for (const SavedSceneField& field : saved_scene_fields)
      if (!integer(field.name)) return false;
    return integer("map_select_value") && text("script_file_name") && integer("script_position") && text("page_text") &&
           integer("choice_count") && texts("choice_texts", choice_capacity) && integer("current_bgm") && flags();
  }
};

// Writes the fields of a parsed JSON object into a plain save text, the reverse of Dumper. Each
// step checks its value, then appends at `length`; the first failure puts its reason in *error and
// ends the build. The JSON value and the error string are only referred to, so both must outlive
// the Builder.
struct Builder {
  Builder(const JsonValue& json, std::string* message) : root(json), error(message), bytes(save_text_limit + 1) {}
  const JsonValue& root;
  std::string* error;
  std::vector<char> bytes;
  // Points into `bytes`, so `bytes` must be declared before it and never be resized.
  char* const text = bytes.data();
  size_t length = 0;

  bool fail(const std::string& what) {
    *error = what;
    return false;
  }
  bool integer_of(const JsonValue* v, const std::string& name, int32_t fallback, int32_t* out) {
    // The comma expression stores the fallback and then returns true: an absent member is not an
    // error.
    if (!v) return *out = fallback, true;
    if (v->kind != JsonValue::integer || v->number < INT32_MIN || v->number > INT32_MAX)
      return fail(name + ": not a 32-bit integer");
    *out = static_cast<int32_t>(v->number);
    return true;
  }
  bool integer(const char* name, int32_t fallback = 0) {
    int32_t v;
    if (!integer_of(root.member(name), name, fallback, &v)) return false;
    put_int_field(text, &length, v);
    return true;
  }
  // A null value leaves cp932 empty and so writes an empty field. The limit is checked after
  // conversion, since the sizes differ: こんにちは is 15 bytes in UTF-8 but 10 in CP932.
  bool text_of(const JsonValue* v, const std::string& name, size_t limit) {
    std::string cp932;
    size_t bad = 0;
    if (v && v->kind != JsonValue::string) return fail(name + ": not a string");
    if (v && !utf8_to_cp932(v->text, &cp932, &bad))
      return fail(name + ": character at byte " + number(static_cast<long long>(bad)) + " has no CP932 form");
    if (cp932.size() > limit) return fail(name + ": longer than " + number(static_cast<long long>(limit)) + " bytes");
    // put_text_field gets a C string, so a zero inside the text would silently cut off the rest.
    if (cp932.find('\0') != std::string::npos) return fail(name + ": holds a zero byte");
    put_text_field(text, &length, cp932.c_str());
    return true;
  }
  // An absent list succeeds with *out null, and the caller then writes a default for each element.
  // A list that is present must have exactly `count` elements, because the format stores a fixed
  // number.
  bool list(const char* name, size_t count, const JsonValue** out) {
    const JsonValue* v = root.member(name);
    if (v && (v->kind != JsonValue::array || v->items.size() != count))
      return fail(std::string(name) + ": not an array of " + number(static_cast<long long>(count)));
    *out = v;
    return true;
  }
  bool build() {
    if (root.kind != JsonValue::object) return fail("not a JSON object");
    static const char* const known[] = {"time_stamp",      "resume_state", "map_select_value", "script_file_name",
                                        "script_position", "page_text",    "choice_count",     "choice_texts",
                                        "current_bgm",     "game_flags"};
    // Absent members get defaults, so without this check a misspelt key would go unnoticed and its
    // field would be written as the default.
    for (const std::string& name : root.names) {
      bool ok = false;
      for (const char* k : known) ok = ok || name == k;
      for (const SavedSceneField& field : saved_scene_fields) ok = ok || name == field.name;
      if (!ok) return fail("unknown key " + name);
    }
    // The slot screens show the time stamp up to its first ','.
    const JsonValue* stamp = root.member("time_stamp");
    if (stamp && stamp->text.find(',') != std::string::npos) return fail("time_stamp: holds a ','");
    if (!text_of(stamp, "time_stamp", time_stamp_limit)) return false;
    int32_t state;
    if (!integer_of(root.member("resume_state"), "resume_state", 1, &state)) return false;
    if (state != 1 && state != 2) return fail("resume_state: 1 (a page waits) or 2 (choices wait)");
    put_int_field(text, &length, state);
    for (const SavedSceneField& field : saved_scene_fields)
      if (!integer(field.name)) return false;
    if (!integer("map_select_value") ||
        !text_of(root.member("script_file_name"), "script_file_name", script_name_limit) ||
        !integer("script_position") || !text_of(root.member("page_text"), "page_text", page_text_limit_bytes) ||
        !integer("choice_count"))
      return false;
    const JsonValue* choices;
    if (!list("choice_texts", choice_capacity, &choices)) return false;
    // All choice_capacity texts are written whatever choice_count says, as the reader takes that
    // many before it goes on to current_bgm.
    for (int i = 0; i < choice_capacity; ++i)
      if (!text_of(choices ? &choices->items[i] : nullptr, "choice_texts", choice_text_limit)) return false;
    if (!integer("current_bgm")) return false;
    const JsonValue* flags;
    if (!list("game_flags", saved_flag_count, &flags)) return false;
    for (int i = 0; i < saved_flag_count; ++i) {
      int32_t v;
      if (!integer_of(flags ? &flags->items[i] : nullptr, "game_flags", 0, &v)) return false;
      put_int_field(text, &length, v);
    }
    // Closing mark after the last flag, copied without its zero. Dumper stops at the flags and
    // does not read it.
    for (const char* c = "file_end"; *c != 0; ++c) text[length++] = *c;
    // save_scramble is given only a pointer, so the text needs an end. The zero is not counted in
    // `length` and stays out of the file.
    text[length] = 0;
    return true;
  }
};

int save_dump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: kvo save dump SAVE01.kvo\n";
    return 2;
  }
  std::string bytes, error;
  if (!read_file(args[0], save_text_limit, &bytes, &error)) {
    std::cerr << "kvo save dump: " << error << "\n";
    return 1;
  }
  bool complete;
  // What could be read is printed even when the file is cut short; the exit status and the message
  // on standard error tell the two cases apart.
  std::cout << dump_save(bytes, &complete);
  if (!complete) {
    std::cerr << "kvo save dump: " << args[0] << " ends before its last field\n";
    return 1;
  }
  return 0;
}

int save_write(const std::vector<std::string>& args) {
  std::string in, out;
  for (size_t i = 0; i < args.size(); ++i) {
    // A second input name clears both strings and moves i past the end, so the check below prints
    // the usage: "a.json b.json -o x" never gets as far as -o.
    if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
    else if (in.empty()) in = args[i];
    else out.clear(), in.clear(), i = args.size();
  }
  if (in.empty() || out.empty()) {
    std::cerr << "usage: kvo save write JSON -o SAVE01.kvo\n";
    return 2;
  }
  std::string json, bytes, error;
  if (!read_file(in, save_json_limit, &json, &error)) {
    std::cerr << "kvo save write: " << error << "\n";
    return 1;
  }
  // JSON that cannot be turned into a save returns 2, like wrong usage, while failures to read or
  // write a file return 1.
  if (!build_save(json, &bytes, &error)) {
    std::cerr << "kvo save write: " << in << ": " << error << "\n";
    return 2;
  }
  if (!write_file(out, bytes, &error)) {
    std::cerr << "kvo save write: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// The Dumper and the plain text are static, so json and first must be reset on every call. The
// read functions work through the shared save_cursor and save_text_end, which still point into
// `plain` after the return; two calls must not overlap.
std::string dump_save(const std::string& file_bytes, bool* complete) {
  static Dumper d;
  d.json = "{";
  d.first = true;
  static char plain[save_text_limit + 1];
  const size_t size = std::min(file_bytes.size(), save_text_limit);
  std::memcpy(plain, file_bytes.data(), size);
  plain[size] = 0;
  save_scramble(plain);
  save_cursor = plain;
  // Measured after unscrambling, so the fields end at the first zero of the plain text, even if
  // the file has more bytes.
  save_text_end = plain + std::strlen(plain);
  *complete = d.all();
  return d.json + "\n}\n";
}

// On failure *out is left as it was and *error holds the reason, from the parser or from Builder.
bool build_save(const std::string& json, std::string* out, std::string* error) {
  JsonValue root;
  if (!parse_json(json, &root, error)) return false;
  Builder b(root, error);
  if (!b.build()) return false;
  // The same call that dump_save uses to get the plain text back, so applying it twice restores
  // the input.
  save_scramble(b.text);
  out->assign(b.text, b.length);
  return true;
}

int kvo_save_main(const std::vector<std::string>& args) {
  // The sub-verb is dropped here, so both functions count and read only what follows it.
  if (!args.empty() && args[0] == "dump") return save_dump({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "write") return save_write({args.begin() + 1, args.end()});
  std::cerr << "usage: kvo save dump SAVE01.kvo | kvo save write JSON -o SAVE01.kvo\n";
  return 2;
}
