// The text on screen, for the clipboard.
#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "script/script.h"
#include "text/backlog.h"
#include "text/choice.h"
#include "text/message.h"

namespace {

// Room for four choices of 254 bytes and their line ends.
char copied_text[1024];
size_t copied_length;

void put(char c) {
  if (copied_length < sizeof copied_text - 1) copied_text[copied_length++] = c;
}

inline uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// Passes over an inline command's number as the reveal reads it.
void skip_inline_number(const char*& p) {
  while (byte_at(p) != 0 && (byte_at(p) <= 0x20 || byte_at(p) >= 0x80)) ++p;
  while (byte_at(p) >= 0x21 && byte_at(p) <= 0x7F) ++p;
  if (*p != 0) ++p;
}

// One stored page as the reveal draws it. Blanks stay; the other layout
// bytes, which the reveal passes over, go.
void put_page(const char* p) {
  while (*p != 0) {
    const uint8_t b = byte_at(p);
    if (b == '$') {
      const char* name = ++p;
      while (byte_at(p) >= 0x21 && byte_at(p) <= 0x7F) ++p;
      const InlineCommand command = inline_command(name, static_cast<size_t>(p - name));
      if (command == InlineCommand::line_break) put('\n');
      else if (inline_takes_number(command)) skip_inline_number(p);
      continue;
    }
    if (b >= 0x80) {
      if (p[1] != 0) {
        put(p[0]);
        put(p[1]);
        p += 2;
        continue;
      }
      // A half-width katakana at the end is drawn, a cut-off first byte not.
      if (b >= 0xA1 && b <= 0xDF) put(p[0]);
      ++p;
      continue;
    }
    if (b == ' ' || !is_layout_byte(b)) put(p[0]);
    ++p;
  }
}

}  // namespace

namespace {

void put_newest_page() {
  if (page_on_two_lines == 1) {
    put_page(upper_line_buffer);
    put('\n');
    put_page(lower_line_buffer);
  } else {
    put_page(newest_backlog_line());
  }
}

void put_choices() {
  for (int i = 0; i < choice_count && i < choice_capacity; ++i) {
    if (i > 0) put('\n');
    for (const char* p = choice_texts[i]; *p != 0 && p < choice_texts[i] + choice_text_size; ++p) put(*p);
  }
}

const char* finished() {
  copied_text[copied_length] = 0;
  return copied_text;
}

}  // namespace

const char* shown_page_text() {
  copied_length = 0;
  put_newest_page();
  return finished();
}

const char* stored_page_text(const char* stored) {
  copied_length = 0;
  put_page(stored);
  return finished();
}

const char* shown_choices_text() {
  copied_length = 0;
  put_choices();
  return finished();
}

namespace {

// The text on screen gathered into copied_text; false when there is none.
bool gather_screen_text() {
  copied_length = 0;
  if (backlog_open == 1) {
    if (backlog_page < 0 || backlog_page >= backlog_lines) return false;
    put_page(backlog_store[backlog_page]);
  } else if (message_waiting == 1) {
    put_newest_page();
  } else if (choice_waiting == 1) {
    put_choices();
  } else {
    return false;
  }
  finished();
  return true;
}

char kept_text[sizeof copied_text];
bool text_kept;

}  // namespace

void copy_screen_text() {
  if (gather_screen_text()) plat_set_clipboard_text(copied_text);
}

void keep_screen_text() {
  text_kept = gather_screen_text();
  if (text_kept) std::memcpy(kept_text, copied_text, copied_length + 1);
}

void copy_kept_screen_text() {
  if (ctrl_held == 1 && text_kept) plat_set_clipboard_text(kept_text);
  else copy_screen_text();
}
