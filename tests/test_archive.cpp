// Archive indices, the entry loader and the kvo archive verbs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "support/pictures.h"

namespace {

struct Scan {
  int count;
  int32_t keys[archive_slot_count], offsets[archive_slot_count], sizes[archive_slot_count];
};

Scan scan(const std::string& area) {
  Scan s;
  // Stale values must not survive the scan.
  for (int i = 0; i < archive_slot_count; ++i) s.keys[i] = s.offsets[i] = s.sizes[i] = 77;
  s.count = scan_archive_index(reinterpret_cast<const uint8_t*>(area.data()), area.size(), s.keys, s.offsets, s.sizes);
  return s;
}

struct ScanCase {
  const char* name;
  std::string area;
  std::vector<std::array<int32_t, 3>> records;
};

TEST(ArchiveIndex, ScanCases) {
  std::string many;
  for (int i = 0; i < 260; ++i) many += "file00000" + std::to_string(i) + ",1,2,";
  std::vector<std::array<int32_t, 3>> first255;
  for (int i = 0; i < 255; ++i) first255.push_back({i, 1, 2});
  const ScanCase cases[] = {
      {"text between records",
       "file_____3,100,20,  some notes, 42 of them ,file_____4,120,5,",
       {{3, 100, 20}, {4, 120, 5}}},
      {"commas and digits in the skipped bytes", "file,9,9,7,8,9,file12345-2,3,4,", {{7, 8, 9}, {-2, 3, 4}}},
      {"no record", "no tags here: fil, FILE, f i l e", {}},
      {"numbers like atoi", "file00000 +12x,\t-5,007abc,", {{12, -5, 7}}},
      {"number cut at 47 characters", "file00000" + std::string(46, '0') + "123,1,1,", {{1, 1, 1}}},
      {"record cut by the end", "file000005,60", {{5, 60, 0}}},
      {"more than 255 records", many, first255},
  };
  for (const ScanCase& c : cases) {
    const Scan s = scan(c.area);
    ASSERT_EQ(s.count, static_cast<int>(c.records.size())) << c.name;
    for (int i = 0; i < archive_slot_count; ++i) {
      const std::array<int32_t, 3> want = i < s.count ? c.records[i] : std::array<int32_t, 3>{0, 0, 0};
      EXPECT_EQ(s.keys[i], want[0]) << c.name << " slot " << i;
      EXPECT_EQ(s.offsets[i], want[1]) << c.name << " slot " << i;
      EXPECT_EQ(s.sizes[i], want[2]) << c.name << " slot " << i;
    }
  }
}

// An index area written by hand at the end of a file of `lead` filler bytes.
std::string archive_with_area(size_t lead, const std::string& area) {
  std::string bytes(lead, 'x');
  std::string a = area;
  a.resize(index_area_bytes, ' ');
  return bytes + a;
}

TEST(ArchiveIndex, ReadsOnlyTheLastIndexAreaOrAShortFileWhole) {
  GameFolder game;
  // Archive 20: a record in the entry data, before the index area, is not seen.
  game.file("20.kvo", "file000001,2,3," + archive_with_area(100, "file000008,9,10,"));
  game.file("21.kvo", "file000004,5,6,");  // shorter than the index area
  InFolder in(game.path());
  for (int a : {20, 21, 22}) {
    archive_keys[a][0] = 99;
    archive_keys[a][3] = 98;
  }
  read_archive_index(20);
  read_archive_index(21);
  read_archive_index(22);  // no such file: the row stays as it was
  EXPECT_EQ(archive_keys[20][0], 8);
  EXPECT_EQ(archive_offsets[20][0], 9);
  EXPECT_EQ(archive_sizes[20][0], 10);
  EXPECT_EQ(archive_keys[20][1], 0);
  EXPECT_EQ(archive_keys[21][0], 4);
  EXPECT_EQ(archive_sizes[21][0], 6);
  EXPECT_EQ(archive_keys[21][3], 0);
  EXPECT_EQ(archive_keys[22][0], 99);
  EXPECT_EQ(archive_keys[22][3], 98);
}

class PictureLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_surfaces();
    std::memset(staging_pixels, 0, pixel_bytes);
  }
  void load(int archive, int key) {
    InFolder in(game.path());
    read_archive_index(archive);
    load_picture(archive, key);
  }
  uint32_t top_left() const { return pixel_at(staging_pixels, 0, 0); }
  GameFolder game;
};

TEST_F(PictureLoad, FirstOfTwoEqualKeysWinsAndAbsentKeysKeepThePicture) {
  std::string built, error;
  // The writer refuses equal keys, so the second record is written by hand.
  ASSERT_TRUE(
      build_archive({{5, flat_bmp(4, 4, 200, 10, 30), "a"}, {6, flat_bmp(4, 4, 1, 2, 3), "b"}}, &built, &error));
  const size_t at = built.find("file0001,6,");
  ASSERT_NE(at, std::string::npos);
  built[at + 9] = '5';
  game.file("30.kvo", built);
  load(30, 5);
  EXPECT_EQ(top_left(), 0xC80A1Eu);
  EXPECT_EQ(pixel_at(staging_pixels, 3, 3), 0xC80A1Eu);
  EXPECT_EQ(pixel_at(staging_pixels, 4, 0), 0u) << "outside a small picture is black";
  EXPECT_EQ(staging_pixels[3], 0);
  load(30, 6);  // no such key now
  EXPECT_EQ(top_left(), 0xC80A1Eu);
  load(30, 0);  // key 0 finds an empty slot: nothing to decode
  EXPECT_EQ(top_left(), 0xC80A1Eu);
}

TEST_F(PictureLoad, UntrustedOffsetsAndSizesReadOnlyWhatLiesInTheFile) {
  const std::string bmp = flat_bmp(8, 2, 40, 50, 60);
  // Rows of 7 pixels carry 3 bytes of padding; the entry's size leaves out
  // those of the last row, as old archive writers did.
  const std::string padded = flat_bmp(7, 2, 10, 20, 30);
  std::string data;
  for (char c : bmp + padded) data += static_cast<char>(static_cast<uint8_t>(c) + entry_scramble_constant);
  const std::string n = std::to_string(bmp.size());
  struct Case {
    std::string record;
    uint32_t expect;
  };
  const Case cases[] = {
      {"file000001,0,99999999,", 0x28323Cu},      // size far past the end and the block
      {"file000002,0,-5,", 0u},                   // negative size
      {"file000003,-100,500,", 0u},               // negative offset
      {"file000004,99999999,50,", 0u},            // offset past the end
      {"file000005,2147483647,2147483647,", 0u},  // both at the limit
      {"file000006,1,500,", 0u},                  // inside the file but not a picture
      {"file000007," + n + "," + std::to_string(padded.size() - 3) + ",", 0x0A141Eu},  // padding missing
  };
  game.file(
      "31.kvo", data + [&] {
        std::string area;
        for (const Case& c : cases) area += c.record;
        area.resize(index_area_bytes, ' ');
        return area;
      }());
  for (int key = static_cast<int>(std::size(cases)); key >= 1; --key) {
    std::memset(staging_pixels, 0, pixel_bytes);
    load(31, key);
    EXPECT_EQ(top_left(), cases[key - 1].expect) << cases[key - 1].record;
  }
}

TEST_F(PictureLoad, SystemPicturesLandInTheirBuffers) {
  write_archive(game, 10,
                {{0, flat_bmp(2, 2, 0, 0, 1), "0"},
                 {2, flat_bmp(2, 2, 0, 0, 2), "2"},
                 {3, flat_bmp(2, 2, 0, 0, 3), "3"},
                 {4, flat_bmp(2, 2, 0, 0, 4), "4"},
                 {5, flat_bmp(2, 2, 0, 0, 5), "5"},
                 {6, flat_bmp(2, 2, 0, 0, 6), "6"}});
  InFolder in(game.path());
  read_archive_index(10);
  load_system_pictures();
  EXPECT_EQ(pixel_at(message_frame_picture, 0, 0), 6u);
  EXPECT_EQ(pixel_at(message_frame_mask, 0, 0), 1u);
  EXPECT_EQ(pixel_at(button_strip_0, 1, 1), 5u);
  EXPECT_EQ(pixel_at(button_strip_1, 1, 1), 4u);
  EXPECT_EQ(pixel_at(button_strip_2, 1, 1), 2u);
  EXPECT_EQ(pixel_at(button_strip_3, 1, 1), 3u);
}

// The message window's pictures are decoded all at once; what lands in
// their buffers, in staging_pixels and among the pictures kept is what one
// load after the other leaves: a missing or broken picture leaves the one
// before it, a picture kept already comes back as it was kept.
TEST_F(PictureLoad, SystemPicturesLoadAsOneLoadAfterTheOtherWould) {
  const std::pair<int, PixelBuffer*> order[] = {{6, &message_frame_picture}, {0, &message_frame_mask},
                                                {5, &button_strip_0},        {4, &button_strip_1},
                                                {2, &button_strip_2},        {3, &button_strip_3}};
  struct Case {
    const char* name;
    std::vector<int> missing, broken, kept_first;
    size_t budget;
    uint32_t frame, strip_0;  // pixel (1, 1) of message_frame_picture and button_strip_0
  };
  const Case cases[] = {
      {"all there", {}, {}, {}, kept_picture_default_budget, 0x200006u, 0x200005u},
      {"a missing and a broken one", {5}, {2}, {}, kept_picture_default_budget, 0x200006u, 0x200000u},
      {"the first missing", {6}, {}, {}, kept_picture_default_budget, 0x5A5A5Au, 0x200005u},
      {"two kept before, room for two", {}, {4}, {6, 3}, 2 * pixel_bytes, 0x100006u, 0x200005u},
      {"nothing kept", {0}, {}, {}, pixel_bytes - 1, 0x200006u, 0x200005u},
  };
  for (const Case& c : cases) {
    struct Outcome {
      std::vector<std::string> buffers;
      std::string staging;
      std::vector<int> kept;
    };
    auto write = [&](uint8_t shade) {
      std::vector<ArchiveInput> entries;
      for (int key : {0, 2, 3, 4, 5, 6}) {
        if (std::count(c.missing.begin(), c.missing.end(), key)) continue;
        const bool broken = std::count(c.broken.begin(), c.broken.end(), key) != 0;
        const std::string bmp = flat_bmp(2, 2, shade, 0, static_cast<uint8_t>(key));
        entries.push_back({key, broken ? std::string(bmp.size(), 'x') : bmp, std::to_string(key)});
      }
      write_archive(game, 10, entries);
    };
    auto play = [&](bool at_once) {
      forget_kept_pictures(-1);
      kept_picture_budget = c.budget;
      write(0x10);
      InFolder in(game.path());
      read_archive_index(10);
      for (int key : c.kept_first) load_picture(10, key);
      write(0x20);  // the same index: a picture kept shows the first colours
      std::memset(staging_pixels, 0x5A, pixel_bytes);
      for (const auto& [key, buffer] : order) std::memset(*buffer, 0, pixel_bytes);
      if (at_once) load_system_pictures();
      else
        for (const auto& [key, buffer] : order) load_picture_into(*buffer, 10, key);
      Outcome o;
      for (const auto& [key, buffer] : order)
        o.buffers.emplace_back(reinterpret_cast<const char*>(*buffer), pixel_bytes);
      o.staging.assign(reinterpret_cast<const char*>(staging_pixels), pixel_bytes);
      for (int slot = 0; slot < archive_slot_count; ++slot)
        if (archive_sizes[10][slot] && is_picture_kept(10, slot)) o.kept.push_back(archive_keys[10][slot]);
      return o;
    };
    const Outcome one_by_one = play(false);
    const Outcome at_once = play(true);
    EXPECT_EQ(pixel_at(message_frame_picture, 1, 1) & 0xFFFFFFu, c.frame) << c.name;
    EXPECT_EQ(pixel_at(button_strip_0, 1, 1) & 0xFFFFFFu, c.strip_0) << c.name;
    for (size_t i = 0; i < std::size(order); ++i)
      EXPECT_TRUE(at_once.buffers[i] == one_by_one.buffers[i]) << c.name << ", picture " << order[i].first;
    EXPECT_TRUE(at_once.staging == one_by_one.staging) << c.name;
    EXPECT_EQ(at_once.kept, one_by_one.kept) << c.name;
  }
  kept_picture_budget = kept_picture_default_budget;
  forget_kept_pictures(-1);
}

// Three pictures of one size, so that an archive of other colours keeps the
// same index: what a load then shows tells a kept picture from a decode.
// They cover the frame, so that none is kept as a difference from another.
void write_three(const GameFolder& game, uint8_t shade) {
  write_archive(game, 32,
                {{1, flat_bmp(800, 600, shade, 0, 1), "1"},
                 {2, flat_bmp(800, 600, shade, 0, 2), "2"},
                 {3, flat_bmp(800, 600, shade, 0, 3), "3"}});
}

TEST_F(PictureLoad, DecodedPicturesAreKeptWithinTheBudgetTheOldestOutFirst) {
  struct Case {
    size_t budget;
    std::vector<int> first_loads;  // with the first archive, in order
    uint32_t expect[3];            // then keys 1-3 with the second archive
  };
  const uint32_t old_shade = 0x10u << 16, new_shade = 0x20u << 16;
  const Case cases[] = {
      {kept_picture_default_budget, {1, 2, 3}, {old_shade | 1, old_shade | 2, old_shade | 3}},
      // 2 went out for 3, then 3 for the new 2
      {2 * pixel_bytes, {1, 2, 1, 3}, {old_shade | 1, new_shade | 2, new_shade | 3}},
      {pixel_bytes - 1, {1, 2, 3}, {new_shade | 1, new_shade | 2, new_shade | 3}},  // nothing kept
  };
  for (const Case& c : cases) {
    kept_picture_budget = c.budget;
    write_three(game, 0x10);
    InFolder in(game.path());
    read_archive_index(32);
    for (int key : c.first_loads) load_picture(32, key);
    write_three(game, 0x20);  // the index stays as it was read
    for (int key = 1; key <= 3; ++key) {
      std::memset(staging_pixels, 0, pixel_bytes);
      load_picture(32, key);
      EXPECT_EQ(pixel_at(staging_pixels, 1, 1), c.expect[key - 1]) << "budget " << c.budget << ", key " << key;
      EXPECT_EQ(staging_pixels[3], 0);
    }
    read_archive_index(32);  // a fresh index forgets what was kept of it
    load_picture(32, 1);
    EXPECT_EQ(pixel_at(staging_pixels, 0, 0), new_shade | 1);
  }
  kept_picture_budget = kept_picture_default_budget;
  forget_kept_pictures(-1);
  EXPECT_EQ(kept_picture_count(), 0u);
}

// Warming reads its entries at once and decodes them aside: staging_pixels
// stay as they were, and the loads that follow show the pictures as they
// were when it started, without decoding them again.
TEST_F(PictureLoad, WarmedPicturesAreKeptAsTheyWereWhenTheWarmingStarted) {
  const uint32_t old_shade = 0x10u << 16, new_shade = 0x20u << 16;
  struct Case {
    const char* name;
    std::vector<int> warm;
    bool index_read_again;
    uint32_t expect[3];
  };
  const Case cases[] = {
      {"two of three, and a key not there", {1, 3, 9}, false, {old_shade | 1, new_shade | 2, old_shade | 3}},
      {"the index read again", {1, 2, 3}, true, {new_shade | 1, new_shade | 2, new_shade | 3}},
  };
  for (const Case& c : cases) {
    forget_kept_pictures(-1);
    write_three(game, 0x10);
    InFolder in(game.path());
    read_archive_index(32);
    std::memset(staging_pixels, 0x5A, pixel_bytes);
    start_warming_pictures(32, c.warm.data(), static_cast<int>(c.warm.size()));
    write_three(game, 0x20);  // the same index: a kept picture shows the first colours
    if (c.index_read_again) read_archive_index(32);
    finish_warming_pictures();
    EXPECT_EQ(pixel_at(staging_pixels, 1, 1), 0x5A5A5Au) << c.name;
    for (int key = 1; key <= 3; ++key) {
      load_picture(32, key);
      EXPECT_EQ(pixel_at(staging_pixels, 1, 1), c.expect[key - 1]) << c.name << ", key " << key;
    }
  }
  forget_kept_pictures(-1);
}

// Kept pictures that take less than a block of their own: one that differs
// from the picture kept before it only in a small rectangle is kept as that
// rectangle, and one loaded into a buffer that holds its pictures is kept
// by that buffer. Each gives back the bytes a decode gives, also once its
// buffer holds another picture; a difference goes with its base.
TEST_F(PictureLoad, PicturesKeptAsADifferenceOrByTheirBufferComeBackAsDecoded) {
  auto noise = [](uint32_t seed) {
    return [seed](int x, int y) {
      uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u;
      v ^= v >> 13;
      v *= 0x5BD1E995u;
      v ^= v >> 15;
      return RgbColour{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    };
  };
  // 1 noise, 2 the same with a rectangle changed, 3 other noise; all three
  // drawn in the second set's shade when `late` (same sizes, same index).
  auto write = [&](bool late) {
    const uint32_t s = late ? 77 : 0;
    const auto base = noise(1 + s), other = noise(2 + s);
    write_archive(
        game, 33,
        {{1, bmp_of(800, 600, base), "1"},
         {2,
          bmp_of(800, 600,
                 [&](int x, int y) { return x >= 100 && x < 160 && y >= 40 && y < 70 ? other(x, y) : base(x, y); }),
          "2"},
         {3, bmp_of(800, 600, other), "3"}});
  };
  auto decoded = [&](int key) {
    write(false);
    forget_kept_pictures(-1);
    kept_picture_budget = 0;
    load(33, key);
    kept_picture_budget = kept_picture_default_budget;
    return std::vector<uint8_t>(staging_pixels, staging_pixels + pixel_bytes);
  };
  const std::vector<uint8_t> pictures[] = {decoded(1), decoded(2), decoded(3)};
  auto staging_is = [&](int key) {
    return std::equal(staging_pixels, staging_pixels + pixel_bytes, pictures[key - 1].begin());
  };
  struct Case {
    const char* name;
    bool into_background;  // 1 and 2 loaded into background_buffer, else into staging_pixels
    size_t budget;
    bool kept[3];  // then, with the second set written, which still come back as the first
  };
  const Case cases[] = {
      {"into staging", false, kept_picture_default_budget, {true, true, true}},
      {"held by the buffer", true, kept_picture_default_budget, {true, true, true}},
      // 3 took 1's place, and 2 went with it
      {"room for a block and a rectangle", false, pixel_bytes + 8000, {false, false, true}},
      {"held, nothing kept", true, pixel_bytes - 1, {false, false, false}},
  };
  for (const Case& c : cases) {
    write(false);
    forget_kept_pictures(-1);
    kept_picture_budget = c.budget;
    InFolder in(game.path());
    read_archive_index(33);
    for (int key : {1, 2}) {
      if (c.into_background) load_picture_into(background_buffer, 33, key);
      else load_picture(33, key);
      EXPECT_TRUE(staging_is(key)) << c.name << ", key " << key;
    }
    if (c.into_background) {
      EXPECT_TRUE(std::equal(background_buffer, background_buffer + pixel_bytes, pictures[1].begin())) << c.name;
      load_picture_into(background_buffer, 33, 3);  // 2 moves out of the buffer
    } else {
      load_picture(33, 3);
    }
    PictureBox box{};
    if (c.budget == kept_picture_default_budget && !c.into_background) {
      ASSERT_TRUE(kept_difference_box(33, 1, 0, &box)) << c.name;
      EXPECT_EQ(box.left, 100);
      EXPECT_EQ(box.top, 40);
      EXPECT_EQ(box.right, 160);
      EXPECT_EQ(box.bottom, 70);
    }
    write(true);
    for (int key = 3; key >= 1; --key) {  // a load of one not kept keeps it: 3 is looked at first
      load_picture(33, key);
      EXPECT_EQ(staging_is(key), c.kept[key - 1]) << c.name << ", key " << key;
    }
  }
  kept_picture_budget = kept_picture_default_budget;
  forget_kept_pictures(-1);
}

// ------------------------------------------------------------- kvo archive

int kvo(const std::string& arguments, std::string* output = nullptr) {
  const std::string command = std::string(KVO_TOOL) + " archive " + arguments + " >kvo-out.txt 2>&1";
  const int status = std::system(command.c_str());
  if (output) read_file("kvo-out.txt", output);
  return WEXITSTATUS(status);
}

TEST(KvoArchive, PackListExtractRoundTrip) {
  GameFolder game;
  InFolder in(game.path());
  game.file("a.bmp", flat_bmp(3, 3, 1, 2, 3));
  game.file("b.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
  game.file("c.dat", std::string(13000, 'q'));  // longer than the index area
  std::string out;
  ASSERT_EQ(kvo("pack -o 40.kvo 7=a.bmp -3=b.wav 12=c.dat", &out), 0) << out;
  const std::string archive = game.read("40.kvo");
  ASSERT_EQ(archive.size(), 90 + 16 + 13000 + index_area_bytes);
  EXPECT_EQ(archive.substr(archive.size() - index_area_bytes, 50), "file0000,7,0,90," + std::string(34, ' '));
  ASSERT_EQ(kvo("list 40.kvo", &out), 0);
  EXPECT_NE(out.find("          7           0          90  bmp"), std::string::npos) << out;
  EXPECT_NE(out.find("         -3          90          16  wav"), std::string::npos) << out;
  EXPECT_NE(out.find("         12         106       13000  data"), std::string::npos) << out;
  ASSERT_EQ(kvo("extract 40.kvo x", &out), 0) << out;
  EXPECT_EQ(game.read("x/7.bmp"), game.read("a.bmp"));
  EXPECT_EQ(game.read("x/-3.wav"), game.read("b.wav"));
  EXPECT_EQ(game.read("x/12.bin"), game.read("c.dat"));
  // The extracted folder packs back, in key order.
  ASSERT_EQ(kvo("pack x -o 41.kvo", &out), 0) << out;
  ASSERT_EQ(kvo("list 41.kvo", &out), 0);
  EXPECT_NE(out.find("         -3           0          16  wav"), std::string::npos) << out;
  EXPECT_NE(out.find("          7          16          90  bmp"), std::string::npos) << out;
}

TEST(KvoArchive, ExtractCopiesAnEntryLongerThanItsTransferBlock) {
  GameFolder game;
  InFolder in(game.path());
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4099);
  std::string built, error;
  ASSERT_TRUE(build_archive({{5, bytes, "e"}}, &built, &error)) << error;
  game.file("42.kvo", built);
  std::string out;
  ASSERT_EQ(kvo("extract 42.kvo x", &out), 0) << out;
  EXPECT_TRUE(game.read("x/5.bin") == bytes);
  EXPECT_TRUE(temporary_files(game.path() + "/x").empty());
}

// Listing a 2 GiB archive whose one record covers almost all of it costs no
// more memory than listing one of 13,750 bytes, within 64 MiB.
TEST(KvoArchive, ListingAHugeArchiveReadsOnlyItsIndex) {
  GameFolder game;
  InFolder in(game.path());
  game.sparse_archive("small.kvo", 1000 + index_area_bytes, "file000003,0,1000,");
  game.sparse_archive("huge.kvo", 2147483648ll, "file000003,0,2147000000,");
  long long small_kb, huge_kb;
  const std::string list = std::string(KVO_TOOL) + " archive list ";
  ASSERT_EQ(run_measured(list + "small.kvo >small.txt", &small_kb), 0);
  ASSERT_EQ(run_measured(list + "huge.kvo >huge.txt", &huge_kb), 0);
  EXPECT_NE(game.read("huge.txt").find("          3           0  2147000000  data\n"), std::string::npos)
      << game.read("huge.txt");
  ASSERT_GT(small_kb, 0);
  EXPECT_LE(huge_kb, small_kb + 64 * 1024) << "peak " << huge_kb << " KiB, small " << small_kb << " KiB";
}

TEST(KvoArchive, RefusalsWriteNoFile) {
  GameFolder game;
  InFolder in(game.path());
  game.file("a.bmp", flat_bmp(1, 1, 0, 0, 0));
  ::mkdir((game.path() + "/d").c_str(), 0755);
  game.file("d/1.bmp", flat_bmp(1, 1, 0, 0, 0));
  game.file("d/notes.txt", "x");
  struct Case {
    const char* arguments;
    const char* message;
  } const cases[] = {
      {"pack -o 50.kvo 1=a.bmp 1=a.bmp", "key 1 is used twice"},
      {"pack -o 50.kvo 1=a.bmp 2=missing.bmp", "cannot read missing.bmp"},
      {"pack -o 50.kvo x1=a.bmp", "expected KEY=FILE"},
      {"pack d -o 50.kvo", "d/notes.txt: file name is not KEY.ext"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(kvo(c.arguments, &out), 1) << c.arguments;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(game.exists("50.kvo")) << c.arguments;
  }
  std::vector<ArchiveInput> many;
  for (int i = 0; i < 256; ++i) many.push_back({i, "x", "f"});
  std::string built, error;
  EXPECT_FALSE(build_archive(many, &built, &error));
  EXPECT_NE(error.find("at most 255"), std::string::npos) << error;
  many.pop_back();
  EXPECT_TRUE(build_archive(many, &built, &error)) << error;
  EXPECT_EQ(read_archive(built).size(), 255u);
}

}  // namespace
