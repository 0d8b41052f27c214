// The SIMD blend kernels, written once over a vector layer. A kernel file
// includes <immintrin.h> and graphics/blend.h, defines its layer (below) in
// an anonymous namespace and includes this file there, which adds
// simd_masked, simd_constant, simd_flat, simd_menu and simd_menu_pictures:
//
//   SIMD, SIMD_INLINE       the target attribute, and the same for helpers
//                           that must be inlined to stay in registers
//   Vec, Mask               a vector of bytes; a bit mask of its bytes
//   step_pixels             pixels a step (4 bytes each)
//   colour_bytes            the Mask of bytes 0-2 of every pixel
//   Step                    .bytes: the colour bytes of a step in the run;
//                           full_step(), tail_step(pixels) for the last
//   load<tail>, store<tail> a step's bytes (a tail touches only its pixels)
//   store_colours<tail>     the same for bytes 0-2 of each pixel, byte 3 of
//                           memory kept
//   splat8/16/32            one value in every byte / 16-bit / 32-bit lane
//   vxor, vand, vor, add16, sub16, mulhi16 (unsigned), unpacklo8, unpackhi8,
//   maddubs (unsigned by signed bytes, pairs summed), packus16, shuffle8
//   (within 128-bit lanes), srl16_4 (16-bit lanes shifted right by 4),
//   broadcast16 (16 bytes into every 128-bit lane)
//   test_bytes(a, b)        the bytes where a & b is not 0
//   equal_bytes(a, b)       the bytes where a equals b
//   opaque_select(w, b, t)  t where a colour byte of w is 255, else b
//   keep_spare(v, old)      v with byte 3 of each pixel from old
//   less_one(v, m)          v with one subtracted from the bytes of m
//   select_bytes(m, a, b)   b in the bytes of m, a elsewhere
//   thresholded(w, lo, hi)  0 where w <= lo, 255 where w >= hi, else w
//   first_byte(w)           byte 0; splat_first(w) it in every byte
#pragma once

// Sources are read a little ahead of the step, so that their lines are on
// their way from memory while this step computes.
constexpr int read_ahead = 1024;
SIMD_INLINE void read_ahead_of(const uint8_t* p, int distance = read_ahead) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + distance, _MM_HINT_T0);
}

// The weights as unsigned byte pairs (w, 255 - w), for the low and the high
// eight bytes of each 128-bit lane.
struct WeightPairs {
  Vec low, high;
};
SIMD_INLINE WeightPairs weight_pairs(Vec w) {
  const Vec inverse = vxor(w, splat8(-1));
  return {unpacklo8(w, inverse), unpackhi8(w, inverse)};
}

// n = top * w + bottom * (255 - w) plus one, and the quotient of n by 255,
// for every byte, in 16-bit lanes. With top and bottom moved to signed
// bytes (v - 128), one multiply-add gives n - 32640, which lies within
// -32640..32385 and never saturates. For n + 1 = 255k + r + 1 with r < 255
// and k < 256, (n + 1) * 257 / 65536 = k + ((r + 1) * 257 - k) / 65536, whose
// fraction lies in [0, 1): its whole part is the quotient.
struct Products {
  Vec n1_low, n1_high, q_low, q_high;
};
SIMD_INLINE Products products(Vec t, Vec b, const WeightPairs& w) {
  const Vec bias = splat8(-128), offset = splat16(32641), k257 = splat16(257);
  const Vec ts = vxor(t, bias), bs = vxor(b, bias);
  Products p;
  p.n1_low = add16(maddubs(w.low, unpacklo8(ts, bs)), offset);
  p.n1_high = add16(maddubs(w.high, unpackhi8(ts, bs)), offset);
  p.q_low = mulhi16(p.n1_low, k257);
  p.q_high = mulhi16(p.n1_high, k257);
  return p;
}

// The quotients as bytes, and the same with byte 3 of each pixel taken
// from old.
SIMD_INLINE Vec quotients(const Products& p) { return packus16(p.q_low, p.q_high); }
SIMD_INLINE Vec result(const Products& p, Vec old) { return keep_spare(quotients(p), old); }

// The bytes whose quotient is whole: there the quotient of n - 1 is one
// less (n = 0, whole too, needs no formula: it gives 0 exactly).
SIMD_INLINE Mask whole(const Products& p) {
  const Vec one = splat16(1), k257 = splat16(257);
  const Vec below = packus16(mulhi16(sub16(p.n1_low, one), k257), mulhi16(sub16(p.n1_high, one), k257));
  return static_cast<Mask>(~equal_bytes(below, quotients(p)));
}

// A nibble set in registers, and the bytes of v it may hold.
struct NibbleTables {
  Vec low, high;
};
SIMD_INLINE NibbleTables tables(const NibbleSet& s) { return {broadcast16(s.low), broadcast16(s.high)}; }
SIMD_INLINE Mask candidates(Vec v, const NibbleTables& s) {
  const Vec nibble = splat8(0x0F);
  return test_bytes(shuffle8(s.low, vand(v, nibble)), shuffle8(s.high, vand(srl16_4(v), nibble)));
}

// The candidates of the last uniform weight a masked or menu run met, and
// its weight pairs.
struct WeightCandidates {
  int weight = -1;
  NibbleTables top{}, bottom{};
  const uint8_t* bits = nullptr;
  WeightPairs pairs{};
};
SIMD_INLINE const WeightCandidates& candidates_of(WeightCandidates& cache, int w) {
  if (cache.weight != w) {
    const BlendCandidates& c = blend_candidates(w);
    cache = {w, tables(c.top), tables(c.bottom), blend_undershoot_bits(w), weight_pairs(splat8(w))};
  }
  return cache;
}

template <bool tail, bool thresholds>
SIMD_INLINE void masked_step(uint8_t* out, const uint8_t* top, const uint8_t* mask, const Step& s, Vec low, Vec high,
                             WeightCandidates& cache) {
  Vec w = load<tail>(mask, s);
  if (thresholds) w = thresholded(w, low, high);
  const Mask shown = test_bytes(w, w) & s.bytes;
  if (!shown) return;  // transparent: out stays
  const Mask opaque = equal_bytes(w, splat8(-1)) & s.bytes;
  const Vec b = load<tail>(out, s), t = load<tail>(top, s);
  if (shown == opaque) {  // every weight 0 or 255: a select
    store<tail>(out, opaque_select(w, b, t), s);
    return;
  }
  const Products p = products(t, b, weight_pairs(w));
  Vec r = result(p, b);
  // Where every colour byte has one weight (the inside of a frame, say),
  // that weight's candidates rule out most bytes; elsewhere the bytes whose
  // quotient is whole get the formula.
  const Mask partial = shown & ~opaque;
  if ((equal_bytes(w, splat_first(w)) & s.bytes) == s.bytes) {
    const WeightCandidates& c = candidates_of(cache, first_byte(w));
    Mask special = candidates(t, c.top) & candidates(b, c.bottom) & partial;
    if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(c.bits, top, out, special));
  } else if (const Mask special = whole(p) & partial) {
    // The weights of partial bytes are the mask's own values.
    r = less_one(r, blend_undershoots(top, out, mask, special));
  }
  store<tail>(out, r, s);
}

template <bool thresholds>
SIMD void masked_run(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  const Vec lowv = splat8(low), highv = splat8(high);
  WeightCandidates cache;
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    masked_step<false, thresholds>(out + i * 4, top + i * 4, mask + i * 4, full_step(), lowv, highv, cache);
  if (i < pixels)
    masked_step<true, thresholds>(out + i * 4, top + i * 4, mask + i * 4, tail_step(pixels - i), lowv, highv, cache);
}

SIMD void simd_masked(uint8_t* out, const uint8_t* top, const uint8_t* mask, size_t pixels, int low, int high) {
  if (low <= 0 && high >= 255) masked_run<false>(out, top, mask, pixels, low, high);
  else masked_run<true>(out, top, mask, pixels, low, high);
}

// One weight over a run: the integer quotient, one less where the bit
// table says so for a byte whose top and bottom value may both be one of
// that weight's candidates and whose quotient is whole.
template <bool tail>
SIMD_INLINE void constant_step(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const Step& s,
                               const uint8_t* bits, const WeightPairs& pairs, const NibbleTables& tops,
                               const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(top), read_ahead_of(bottom);
  const Vec t = load<tail>(top, s), b = load<tail>(bottom, s);
  const Products p = products(t, b, pairs);
  Vec r = quotients(p);
  Mask special = candidates(t, tops) & candidates(b, bottoms) & s.bytes;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, top, bottom, special));
  store<tail>(out, r, s);
}

SIMD void simd_constant(uint8_t* out, const uint8_t* top, const uint8_t* bottom, int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const WeightPairs pairs = weight_pairs(splat32(weight * 0x010101));
  const BlendCandidates& c = blend_candidates(weight);
  const NibbleTables tops = tables(c.top), bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    constant_step<false>(out + i * 4, top + i * 4, bottom + i * 4, full_step(), bits, pairs, tops, bottoms);
  if (i < pixels)
    constant_step<true>(out + i * 4, top + i * 4, bottom + i * 4, tail_step(pixels - i), bits, pairs, tops, bottoms);
}

// One colour at one weight over the run: as above, with the colour's
// channels tested once.
template <bool tail>
SIMD_INLINE void flat_step(uint8_t* out, const Step& s, Vec t, const uint8_t* colours, const uint8_t* bits,
                           const WeightPairs& pairs, Mask colour_candidates, const NibbleTables& bottoms) {
  if (!tail) read_ahead_of(out);
  const Vec b = load<tail>(out, s);
  const Products p = products(t, b, pairs);
  Vec r = quotients(p);
  Mask special = colour_candidates ? colour_candidates & candidates(b, bottoms) & s.bytes : 0;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(bits, colours, out, special));
  store<tail>(out, r, s);
}

SIMD void simd_flat(uint8_t* out, const uint8_t colour[3], int weight, size_t pixels) {
  // Byte 3 has weight 0: it keeps the bottom's value.
  const WeightPairs pairs = weight_pairs(splat32(weight * 0x010101));
  const Vec t = splat32(static_cast<int>(colour[0] | colour[1] << 8 | colour[2] << 16));
  const BlendCandidates& c = blend_candidates(weight);
  Mask colour_candidates = 0;
  for (int k = 0; k < 3; ++k)
    if (nibble_member(c.top, colour[k])) colour_candidates |= colour_bytes / 7 << k;  // byte k of every pixel
  const NibbleTables bottoms = tables(c.bottom);
  const uint8_t* bits = blend_undershoot_bits(weight);
  uint8_t colours[step_pixels * 4];
  for (size_t k = 0; k < sizeof colours; ++k) colours[k] = k % 4 < 3 ? colour[k % 4] : 0;
  size_t i = 0;
  for (; i + step_pixels <= pixels; i += step_pixels)
    flat_step<false>(out + i * 4, full_step(), t, colours, bits, pairs, colour_candidates, bottoms);
  if (i < pixels)
    flat_step<true>(out + i * 4, tail_step(pixels - i), t, colours, bits, pairs, colour_candidates, bottoms);
}

// The menu's darkening of the scene, (s * 44975) >> 16 for every byte.
SIMD_INLINE Vec darkened(Vec s) {
  const Vec zero = splat8(0), k = splat16(menu_dark_multiplier);
  return packus16(mulhi16(unpacklo8(s, zero), k), mulhi16(unpackhi8(s, zero), k));
}

// The menu reads the target further ahead than the other kernels their
// sources: the several pictures of a pass are far more than the caches hold.
constexpr int menu_read_ahead = 2048;

// What a step of the menu's mask asks for: its colour bytes all darken
// (m <= 3: the mask's bits 0xFC clear), all keep the target (m >= 252: all
// set), have one weight 4-251 (the inside of a panel), or differ.
enum MenuKind : uint8_t { menu_kept, menu_dark, menu_uniform, menu_mixed };
SIMD_INLINE MenuKind menu_kind(Vec m, const Step& s) {
  const Vec upper = splat32(0x00FCFCFC);
  if (!(test_bytes(m, upper) & s.bytes)) return menu_dark;
  if (!(test_bytes(vxor(m, splat8(-1)), upper) & s.bytes)) return menu_kept;
  if ((equal_bytes(m, splat_first(m)) & s.bytes) == s.bytes) return menu_uniform;
  return menu_mixed;
}

// A step with one weight 4-251 throughout (the inside of a panel): the
// weight's candidates rule out most bytes. `bottoms` are the scene's
// candidate bytes.
template <bool tail>
SIMD_INLINE void menu_uniform_step(uint8_t* target, const uint8_t* scene, Vec b, Mask bottoms, const Step& s,
                                   const WeightCandidates& c) {
  const Vec t = load<tail>(target, s);
  const Products p = products(t, b, c.pairs);
  Vec r = result(p, t);
  Mask special = candidates(t, c.top) & bottoms;
  if (special && (special &= whole(p))) r = less_one(r, blend_undershoots_of(c.bits, target, scene, special));
  store<tail>(target, r, s);
}

// A step whose bytes differ: the thresholded weights give the target
// exactly where it is kept, and the darkened scene replaces the blend where
// it darkens.
template <bool tail>
SIMD_INLINE void menu_mixed_step(uint8_t* target, const uint8_t* mask, const uint8_t* scene, Vec m, Vec b,
                                 const Step& s) {
  const Vec upper = vand(m, splat8(0xFC));
  const Mask dark = equal_bytes(upper, splat8(0)) & s.bytes;
  const Mask kept = equal_bytes(upper, splat8(0xFC)) & s.bytes;
  const Vec t = load<tail>(target, s);
  const Products p = products(t, b, weight_pairs(thresholded(m, splat8(3), splat8(252))));
  Vec r = result(p, t);
  // The weights of the bytes that blend are the mask's own values.
  if (const Mask special = whole(p) & s.bytes & ~dark & ~kept)
    r = less_one(r, blend_undershoots(target, scene, mask, special));
  if (dark) r = select_bytes(dark, r, darkened(b));
  store<tail>(target, r, s);
}

// One step of the menu's blend of one picture: a kept step is neither read
// nor written, a darkened one does not read the target.
template <bool tail>
SIMD_INLINE void menu_step(uint8_t* target, const uint8_t* mask, const uint8_t* scene, const Step& s,
                           WeightCandidates& cache) {
  const Vec m = load<tail>(mask, s);
  const MenuKind kind = menu_kind(m, s);
  if (kind == menu_kept) return;
  if (!tail) read_ahead_of(target, menu_read_ahead);
  const Vec b = load<tail>(scene, s);
  if (kind == menu_dark) {
    store_colours<tail>(target, darkened(b), s);
  } else if (kind == menu_uniform) {
    const WeightCandidates& c = candidates_of(cache, first_byte(m));
    menu_uniform_step<tail>(target, scene, b, candidates(b, c.bottom) & s.bytes, s, c);
  } else {
    menu_mixed_step<tail>(target, mask, scene, m, b, s);
  }
}

// Pixels before the next step boundary of p: a store across two cache lines
// costs two. (Pixels not on 4-byte boundaries run as they are.)
SIMD_INLINE size_t pixels_to_boundary(const uint8_t* p, size_t pixels) {
  const size_t offset = reinterpret_cast<uintptr_t>(p) % (step_pixels * 4);
  if (offset % 4 != 0 || offset == 0) return 0;
  return pixels < step_pixels - offset / 4 ? pixels : step_pixels - offset / 4;
}

SIMD void simd_menu(uint8_t* target, const uint8_t* mask, const uint8_t* scene, size_t pixels) {
  WeightCandidates cache;
  size_t i = pixels_to_boundary(target, pixels);
  if (i) menu_step<true>(target, mask, scene, tail_step(i), cache);
  for (; i + step_pixels <= pixels; i += step_pixels)
    menu_step<false>(target + i * 4, mask + i * 4, scene + i * 4, full_step(), cache);
  if (i < pixels) menu_step<true>(target + i * 4, mask + i * 4, scene + i * 4, tail_step(pixels - i), cache);
}

// What a band of the mask and the scene asks of every target, found once
// for all of them: its runs of steps of one kind (and one weight), each
// step's kind, and the darkened scene of its dark steps.
struct MenuBand {
  static constexpr size_t steps = menu_band_pixels / step_pixels;
  static_assert(menu_band_pixels % step_pixels == 0);
  struct Run {
    uint16_t first, end;
    MenuKind kind;
    uint8_t weight;
  };
  Run runs[steps];
  int run_count;
  MenuKind kinds[steps];
  Mask bottoms[steps];  // of a uniform step, the scene's candidate bytes
  alignas(64) uint8_t dark[menu_band_pixels * 4];
};

// Reads `steps` full steps of the mask and the scene into band; returns
// whether any of them writes a target.
SIMD_INLINE bool read_menu_band(MenuBand& band, const uint8_t* mask, const uint8_t* scene, size_t steps,
                                WeightCandidates& cache) {
  // Most bands keep or darken throughout: the OR and the AND of their mask
  // tell at once. The next band's mask and scene are asked for here, to
  // come while this band's targets are blended.
  const Vec upper = splat32(0x00FCFCFC);
  Vec any = splat8(0), every = splat8(-1);
  for (size_t j = 0; j < steps; ++j) {
    const size_t at = j * step_pixels * 4;
    read_ahead_of(mask + at, menu_band_pixels * 4), read_ahead_of(scene + at, menu_band_pixels * 4);
    const Vec m = load<false>(mask + at, full_step());
    any = vor(any, m), every = vand(every, m);
  }
  if (!test_bytes(vxor(every, splat8(-1)), upper)) return false;  // every byte kept
  if (!test_bytes(any, upper)) {                                  // every byte darkened
    for (size_t j = 0; j < steps; ++j) {
      const size_t at = j * step_pixels * 4;
      store<false>(band.dark + at, darkened(load<false>(scene + at, full_step())), full_step());
      band.kinds[j] = menu_dark;
    }
    band.runs[0] = {0, static_cast<uint16_t>(steps), menu_dark, 0};
    band.run_count = 1;
    return true;
  }
  int runs = 0;
  MenuBand::Run run{0, 0, menu_kept, 0};
  for (size_t j = 0; j < steps; ++j) {
    const size_t at = j * step_pixels * 4;
    const Vec m = load<false>(mask + at, full_step());
    const MenuKind kind = band.kinds[j] = menu_kind(m, full_step());
    const uint8_t weight = kind == menu_uniform ? static_cast<uint8_t>(first_byte(m)) : 0;
    if (kind == menu_dark) {
      store<false>(band.dark + at, darkened(load<false>(scene + at, full_step())), full_step());
    } else if (kind == menu_uniform) {
      const Vec b = load<false>(scene + at, full_step());
      band.bottoms[j] = candidates(b, candidates_of(cache, weight).bottom) & colour_bytes;
    }
    if (j == 0 || kind != run.kind || weight != run.weight) {
      if (j) band.runs[runs++] = run;
      run = {static_cast<uint16_t>(j), static_cast<uint16_t>(j), kind, weight};
    }
    ++run.end;
  }
  band.runs[runs++] = run;
  band.run_count = runs;
  return true;
}

// Asks for the target's line a read-ahead distance on from step j where
// its step writes (or lies past the band, not yet read).
SIMD_INLINE void read_target_ahead(uint8_t* target, const MenuBand& band, size_t steps, size_t j) {
  constexpr size_t ahead = menu_read_ahead / (step_pixels * 4);
  if (j + ahead >= steps || band.kinds[j + ahead] != menu_kept)
    read_ahead_of(target + j * step_pixels * 4, menu_read_ahead);
}

// One target over the band's full steps, run by run.
SIMD_INLINE void blend_menu_band(uint8_t* target, const uint8_t* mask, const uint8_t* scene, const MenuBand& band,
                                 size_t steps, WeightCandidates& cache) {
  constexpr size_t step_bytes = step_pixels * 4;
  for (int r = 0; r < band.run_count; ++r) {
    const MenuBand::Run& run = band.runs[r];
    switch (run.kind) {
      case menu_kept:
        break;
      case menu_dark:
        for (size_t j = run.first; j < run.end; ++j) {
          read_target_ahead(target, band, steps, j);
          const size_t at = j * step_bytes;
          store_colours<false>(target + at, load<false>(band.dark + at, full_step()), full_step());
        }
        break;
      case menu_uniform: {
        const WeightCandidates& c = candidates_of(cache, run.weight);
        for (size_t j = run.first; j < run.end; ++j) {
          read_target_ahead(target, band, steps, j);
          const size_t at = j * step_bytes;
          menu_uniform_step<false>(target + at, scene + at, load<false>(scene + at, full_step()), band.bottoms[j],
                                   full_step(), c);
        }
        break;
      }
      case menu_mixed:
        for (size_t j = run.first; j < run.end; ++j) {
          read_target_ahead(target, band, steps, j);
          const size_t at = j * step_bytes;
          menu_mixed_step<false>(target + at, mask + at, scene + at, load<false>(mask + at, full_step()),
                                 load<false>(scene + at, full_step()), full_step());
        }
        break;
    }
  }
}

SIMD void simd_menu_pictures(uint8_t* const targets[], int count, const uint8_t* mask, const uint8_t* scene,
                             size_t pixels) {
  if (count <= 0) return;
  if (count == 1) {
    simd_menu(targets[0], mask, scene, pixels);
    return;
  }
  // The steps start on the first target's step boundaries (pictures
  // allocated alike share them).
  const size_t head = pixels_to_boundary(targets[0], pixels);
  for (int k = 0; k < count; ++k) simd_menu(targets[k], mask, scene, head);
  MenuBand band;
  WeightCandidates cache;
  for (size_t at = head; at < pixels; at += menu_band_pixels) {
    const size_t n = pixels - at < menu_band_pixels ? pixels - at : menu_band_pixels;
    const size_t steps = n / step_pixels, rest = n % step_pixels;
    const uint8_t *m = mask + at * 4, *s = scene + at * 4;
    if (steps && read_menu_band(band, m, s, steps, cache))
      for (int k = 0; k < count; ++k) blend_menu_band(targets[k] + at * 4, m, s, band, steps, cache);
    // The last few pixels, fewer than a step.
    const size_t last = n - rest;
    if (rest)
      for (int k = 0; k < count; ++k) simd_menu(targets[k] + (at + last) * 4, m + last * 4, s + last * 4, rest);
  }
}
