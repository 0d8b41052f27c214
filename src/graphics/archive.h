// Picture archives: the text index at the end of each archive file, and the
// loader that reads, unscrambles and decodes one entry into staging_pixels.
#pragma once

#include <cstddef>
#include <cstdint>

struct Surface;

constexpr int archive_count = 100;
constexpr int archive_slot_count = 255;
constexpr size_t index_area_bytes = 12750;
constexpr size_t picture_block_bytes = 1920001;
constexpr size_t index_number_chars = 47;  // longer numbers are cut
constexpr size_t index_record_bytes = 50;  // as the archive writer lays them out

// ArchiveIndex: keys, offsets and sizes by archive and slot.
extern int32_t archive_keys[archive_count][archive_slot_count];
extern int32_t archive_offsets[archive_count][archive_slot_count];
extern int32_t archive_sizes[archive_count][archive_slot_count];

// Added to every byte of an entry when it is stored.
extern const uint8_t entry_scramble_constant;

// Scans an index area (the bytes read from the end of an archive file) for
// "file" records and stores them in slots 0, 1, ...; the slots after the last
// record are zeroed. Returns the number of records kept (at most 255).
int scan_archive_index(const uint8_t* area, size_t size, int32_t* keys, int32_t* offsets, int32_t* sizes);

// Writes the archive's file name "%02d.kvo" into name (at least 8 bytes).
void archive_file_name(int archive, char* name);

// Reads entry `slot` of an archive into block (capacity bytes, which the
// caller has zeroed) and unscrambles it. Offsets and sizes from the index
// are not trusted: only bytes that lie inside the file and inside the block
// are read. Returns the number of bytes read.
size_t read_archive_entry(int archive, int slot, uint8_t* block, size_t capacity);
// The number of bytes of entry `slot` that lie inside its archive file: all
// that read_archive_entry can read of it.
size_t archive_entry_size(int archive, int slot);

// Opens the archive file of entry `slot` at the entry's first byte for
// reading it piece by piece; *size gets the number of its bytes that lie
// inside the file. Returns the file, which the caller closes with
// plat_file_close, or -1 (and *size 0) when there is nothing to read.
int open_archive_entry(int archive, int slot, size_t* size);
// Reads the next bytes of an entry opened so into block (at most size of
// them) and unscrambles them. Returns the number of bytes read.
size_t read_entry_bytes(int file, uint8_t* block, size_t size);

void read_archive_index(int archive);
// The first slot that holds key in an archive, or -1.
int slot_of(int archive, int key);
void load_picture(int archive, int key);
// load_picture, then the picture from staging_pixels into buffer. A buffer
// named to hold_pictures_in holds the picture it was given for the pictures
// kept, instead of a copy of its own (picture_cache.cpp).
void load_picture_into(uint8_t* buffer, int archive, int key);
void load_entry_picture(int archive, int slot);
// load_picture, but a picture decoded now is not kept.
void load_picture_without_keeping(int archive, int key);
// Whether the last load decoded its entry (rather than finding it kept,
// or failing).
bool last_load_decoded();
// The bytes of an entry read into a block (`got` of them) that the decoder
// is given: those the entry holds, or for a BMP the whole block.
size_t decodable_size(const uint8_t* block, size_t got);
// For a decode aside: reads entry `slot` into a zeroed block of its own
// (*entry, *size bytes of it to decode) and takes a pixel block for the
// picture (decoded->pixels). False, holding nothing, when either block
// cannot be had.
bool read_entry_aside(int archive, int slot, uint8_t** entry, size_t* size, Surface* decoded);
// Reads the message window's pictures and starts decoding them, for
// load_system_pictures; until then nothing may read or change the index of
// archive 10 or the pictures kept.
void start_loading_system_pictures();
// The message window's pictures into their buffers, as load_picture_into
// would take them one after the other (started first if they were not).
void load_system_pictures();

// Pictures decoded ahead (picture_warm.cpp), for a screen that would
// otherwise decode them when it first opens: the entries of `keys` that are
// not kept are read at once and decoded on threads of their own, and they
// are kept once finish_warming_pictures has waited for them. Every picture
// load and index read finishes the warming first; one warming at a time.
void start_warming_pictures(int archive, const int* keys, int count);
void finish_warming_pictures();

// Decoded pictures kept (picture_cache.cpp). A budget below one picture
// keeps none; lowering it lets the oldest go at the next keep_picture.
constexpr size_t kept_picture_default_budget = 64u << 20;
extern size_t kept_picture_budget;
// Copies the picture kept for entry `slot` (as the index now describes it)
// into pixels (pixel_bytes) and returns true, or returns false.
bool restore_kept_picture(int archive, int slot, uint8_t* pixels);
// Whether a picture is kept for entry `slot` as the index now describes it.
bool is_picture_kept(int archive, int slot);
// Keeps a copy of the picture entry `slot` decoded to, the one used longest
// ago making room when the budget is full.
void keep_picture(int archive, int slot, const uint8_t* pixels);
// keep_picture for a block from plat_alloc_pixel_block that holds the
// picture: the block itself is kept, and true returned, or it stays the
// caller's and false is returned.
bool keep_picture_block(int archive, int slot, uint8_t* block);
// The buffers that only picture loads write (the layers' and the message
// window's), which hold the picture loaded into them for the pictures
// kept; the array must outlive its use, and forget_kept_pictures(-1) must
// come before any of them is freed.
void hold_pictures_in(uint8_t* const* buffers, int count);
// Keeps entry `slot` as held by buffer, which it was just loaded into.
void hold_loaded_picture(int archive, int slot, const uint8_t* buffer);
// Before a buffer that holds a kept picture is written with entry `slot`
// (-1: something else): the picture it holds, if another, moves into a
// block of its own, or goes if the budget has no room.
void vacate_buffer(const uint8_t* buffer, int archive, int slot);
// A rectangle of the screen, right and bottom exclusive.
struct PictureBox {
  int left, top, right, bottom;
};
// Whether entry `slot` is kept as the rectangle in which it differs from
// entry base_slot, kept too; the rectangle in *box.
bool kept_difference_box(int archive, int slot, int base_slot, PictureBox* box);
// Writes only that rectangle of a picture kept so into pixels.
bool restore_kept_box(int archive, int slot, uint8_t* pixels);
// Lets go of the pictures kept from one archive, or from all for -1.
void forget_kept_pictures(int archive);
size_t kept_picture_count();
