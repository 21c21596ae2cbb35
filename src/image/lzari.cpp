// LZSS with adaptive arithmetic coding after the published LZARI scheme by Haruhiko
// Okumura (1989), in the form the receiver's decoder expects. The state lives in a struct per call,
// so coders can run side by side.
#include "image/lzari.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ostra::image {

namespace {

constexpr int N = 4096;        // ring buffer size
constexpr int F = 60;          // look-ahead, longest match
constexpr int kThreshold = 2;  // matches of at most this length are coded as literals
constexpr int kNil = N;        // tree index for "no node"
constexpr int kCharCount = 256 - kThreshold + F;  // 314 symbols: literals and lengths 3..60

constexpr std::uint32_t Q1 = 1u << 15;     // 0x8000
constexpr std::uint32_t Q2 = 2 * Q1;       // 0x10000
constexpr std::uint32_t Q3 = 3 * Q1;       // 0x18000
constexpr std::uint32_t Q4 = 4 * Q1;       // 0x20000
constexpr std::uint32_t kMaxCum = Q1 - 1;  // 32767

// The adaptive symbol model and the static position model, shared by both directions.
struct Model {
  std::array<int, kCharCount> char_to_sym{};
  std::array<int, kCharCount + 1> sym_to_char{};
  std::array<std::uint32_t, kCharCount + 1> sym_freq{};
  std::array<std::uint32_t, kCharCount + 1> sym_cum{};
  std::array<std::uint32_t, N + 1> position_cum{};

  void start() {
    sym_cum[kCharCount] = 0;
    for (int sym = kCharCount; sym >= 1; --sym) {
      int ch = sym - 1;
      char_to_sym[ch] = sym;
      sym_to_char[sym] = ch;
      sym_freq[sym] = 1;
      sym_cum[sym - 1] = sym_cum[sym] + sym_freq[sym];
    }
    sym_freq[0] = 0;  // sentinel, never equal to sym_freq[1]
    position_cum[N] = 0;
    for (int i = N; i >= 1; --i)
      position_cum[i - 1] = position_cum[i] + static_cast<std::uint32_t>(10000 / (i + 200));
  }

  void update(int sym) {
    if (sym_cum[0] >= kMaxCum) {
      std::uint32_t c = 0;
      for (int i = kCharCount; i > 0; --i) {
        sym_cum[i] = c;
        c += (sym_freq[i] = (sym_freq[i] + 1) >> 1);
      }
      sym_cum[0] = c;
    }
    int i = sym;
    while (sym_freq[i] == sym_freq[i - 1]) --i;
    if (i < sym) {
      int ch_i = sym_to_char[i];
      int ch_sym = sym_to_char[sym];
      sym_to_char[i] = ch_sym;
      sym_to_char[sym] = ch_i;
      char_to_sym[ch_i] = sym;
      char_to_sym[ch_sym] = i;
    }
    sym_freq[i]++;
    while (--i >= 0) sym_cum[i]++;
  }

  // 1 if x >= sym_cum[1]; kCharCount if sym_cum[kCharCount] > x; otherwise the i with
  // sym_cum[i - 1] > x >= sym_cum[i].
  int search_sym(std::uint32_t x) const {
    int i = 1, j = kCharCount;
    while (i < j) {
      int k = (i + j) / 2;
      if (sym_cum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    return i;
  }

  // 0 if x >= position_cum[1]; N - 1 if position_cum[N] > x; otherwise the i with
  // position_cum[i] > x >= position_cum[i + 1].
  int search_position(std::uint32_t x) const {
    int i = 1, j = N;
    while (i < j) {
      int k = (i + j) / 2;
      if (position_cum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    return i - 1;
  }
};

// ---- Encoder ----------------------------------------------------------------------

// The first index i in 1..F-1 where a[i] != b[i], or F when they agree up to F - 1: the
// comparison of the match search, eight bytes at a time (the search spends most of its
// time here on repetitive images).
inline int first_difference(const std::uint8_t* a, const std::uint8_t* b) {
  int i = 1;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= F; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + std::countr_zero(x ^ y) / 8;
    }
  }
  for (; i < F; ++i)
    if (a[i] != b[i]) return i;
  return F;
}

struct Encoder {
  explicit Encoder(MutableByteSpan out) : out_(out) {}

  // Ring buffer with F - 1 bytes mirrored past its end for the match comparisons.
  std::array<std::uint8_t, N + F - 1> text{};
  std::array<int, N + 1> lson{};
  std::array<int, N + 257> rson{};
  std::array<int, N + 1> dad{};
  int match_position = 0;
  int match_length = 0;

  Model model;
  std::uint32_t low = 0, high = Q4;
  int shifts = 0;

  MutableByteSpan out_;
  std::size_t out_pos = 0;
  unsigned put_buffer = 0, put_mask = 0x80;
  bool overflow = false;

  void put_bit(int bit) {
    if (bit) put_buffer |= put_mask;
    if ((put_mask >>= 1) == 0) {
      if (out_pos < out_.size())
        out_[out_pos++] = static_cast<std::uint8_t>(put_buffer);
      else
        overflow = true;
      put_buffer = 0;
      put_mask = 0x80;
    }
  }

  void flush_bits() {
    for (int i = 0; i < 7; ++i) put_bit(0);
  }

  void output(int bit) {
    put_bit(bit);
    for (; shifts > 0; --shifts) put_bit(!bit);
  }

  void init_tree() {
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = kNil;
    for (int i = 0; i < N; ++i) dad[i] = kNil;
  }

  void insert_node(int r) {
    int cmp = 1;
    const std::uint8_t* key = &text[r];
    int p = N + 1 + key[0];
    rson[r] = lson[r] = kNil;
    match_length = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != kNil) {
          p = rson[p];
        } else {
          rson[p] = r;
          dad[r] = p;
          return;
        }
      } else {
        if (lson[p] != kNil) {
          p = lson[p];
        } else {
          lson[p] = r;
          dad[r] = p;
          return;
        }
      }
      int i = first_difference(key, &text[p]);
      cmp = i < F ? key[i] - text[p + i] : 0;
      if (i > kThreshold) {
        if (i > match_length) {
          match_position = (r - p) & (N - 1);
          if ((match_length = i) >= F) break;
        } else if (i == match_length) {
          int temp = (r - p) & (N - 1);
          if (temp < match_position) match_position = temp;
        }
      }
    }
    // A full-length match: r replaces p in the tree.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p)
      rson[dad[p]] = r;
    else
      lson[dad[p]] = r;
    dad[p] = kNil;
  }

  void delete_node(int p) {
    if (dad[p] == kNil) return;
    int q;
    if (rson[p] == kNil) {
      q = lson[p];
    } else if (lson[p] == kNil) {
      q = rson[p];
    } else {
      q = lson[p];
      if (rson[q] != kNil) {
        do {
          q = rson[q];
        } while (rson[q] != kNil);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p)
      rson[dad[p]] = q;
    else
      lson[dad[p]] = q;
    dad[p] = kNil;
  }

  void normalise() {
    for (;;) {
      if (high <= Q2) {
        output(0);
      } else if (low >= Q2) {
        output(1);
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        ++shifts;
        low -= Q1;
        high -= Q1;
      } else {
        break;
      }
      low += low;
      high += high;
    }
  }

  void encode_char(int ch) {
    int sym = model.char_to_sym[ch];
    std::uint32_t range = high - low;
    high = low + (range * model.sym_cum[sym - 1]) / model.sym_cum[0];
    low += (range * model.sym_cum[sym]) / model.sym_cum[0];
    normalise();
    model.update(sym);
  }

  void encode_position(int position) {
    std::uint32_t range = high - low;
    high = low + (range * model.position_cum[position]) / model.position_cum[0];
    low += (range * model.position_cum[position + 1]) / model.position_cum[0];
    normalise();
  }

  void encode_end() {
    ++shifts;
    output(low < Q1 ? 0 : 1);
    flush_bits();
  }

  void encode(ByteSpan in) {
    if (in.empty()) return;
    std::size_t next = 0;  // next input byte
    model.start();
    init_tree();
    int s = 0, r = N - F;
    for (int i = s; i < r; ++i) text[i] = ' ';
    int len;
    for (len = 0; len < F && next < in.size(); ++len) text[r + len] = in[next++];
    for (int i = 1; i <= F; ++i) insert_node(r - i);
    insert_node(r);
    do {
      if (match_length > len) match_length = len;
      if (match_length <= kThreshold) {
        match_length = 1;
        encode_char(text[r]);
      } else {
        encode_char(255 - kThreshold + match_length);
        encode_position(match_position - 1);
      }
      int last_match_length = match_length;
      int i;
      for (i = 0; i < last_match_length && next < in.size(); ++i) {
        std::uint8_t c = in[next++];
        delete_node(s);
        text[s] = c;
        if (s < F - 1) text[s + N] = c;
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        insert_node(r);
      }
      while (i++ < last_match_length) {
        delete_node(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) insert_node(r);
      }
      if (overflow) return;  // the output can no longer fit: stop early
    } while (len > 0);
    encode_end();
  }
};

// ---- Decoder ----------------------------------------------------------------------

// Bits past the end of the coded data read as 0. A valid stream is never read more than
// 15 bits past its end (the decoder looks 17 bits ahead, and the encoder's closing bits
// cover all but 15 of them); more than this many means the stream is damaged.
constexpr std::size_t kMaxBitsPastEnd = 32;

struct Decoder {
  Decoder(ByteSpan bits) : in_(bits) {}

  Model model;
  std::uint32_t low = 0, high = Q4, value = 0;
  ByteSpan in_;
  std::size_t in_pos = 0;
  unsigned buffer = 0, mask = 0;
  std::size_t bits_past_end = 0;

  int get_bit() {
    if ((mask >>= 1) == 0) {
      if (in_pos < in_.size()) {
        buffer = in_[in_pos++];
      } else {
        buffer = 0;
        bits_past_end += 8;
      }
      mask = 0x80;
    }
    return (buffer & mask) != 0 ? 1 : 0;
  }

  void start() {
    for (int i = 0; i < 15 + 2; ++i) value = 2 * value + static_cast<std::uint32_t>(get_bit());
  }

  // Narrows [low, high) around value; false when value has left the interval (damage).
  bool normalise() {
    for (;;) {
      if (low >= Q2) {
        value -= Q2;
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        value -= Q1;
        low -= Q1;
        high -= Q1;
      } else if (high > Q2) {
        break;
      }
      value = 2 * value + static_cast<std::uint32_t>(get_bit());
      low += low;
      high += high;
    }
    return value >= low && value < high;
  }

  // The symbol's character, or -1 for damaged data.
  int decode_char() {
    std::uint32_t range = high - low;
    int sym = model.search_sym(static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(value - low + 1) * model.sym_cum[0] - 1) / range));
    high = low + (range * model.sym_cum[sym - 1]) / model.sym_cum[0];
    low += (range * model.sym_cum[sym]) / model.sym_cum[0];
    if (value < low || value >= high) return -1;
    if (!normalise()) return -1;
    int ch = model.sym_to_char[sym];
    model.update(sym);
    return ch;
  }

  int decode_position() {
    std::uint32_t range = high - low;
    int position = model.search_position(static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(value - low + 1) * model.position_cum[0] - 1) / range));
    high = low + (range * model.position_cum[position]) / model.position_cum[0];
    low += (range * model.position_cum[position + 1]) / model.position_cum[0];
    if (value < low || value >= high) return -1;
    if (!normalise()) return -1;
    return position;
  }
};

}  // namespace

std::optional<std::size_t> lzari_encode(ByteSpan source, MutableByteSpan destination) {
  if (destination.size() < sizeof kLzariPrefix) return std::nullopt;
  std::copy(std::begin(kLzariPrefix), std::end(kLzariPrefix), destination.begin());
  auto encoder = std::make_unique<Encoder>(destination.subspan(sizeof kLzariPrefix));
  encoder->encode(source);
  if (encoder->overflow) return std::nullopt;
  return sizeof kLzariPrefix + encoder->out_pos;
}

LzariDecodeResult lzari_decode(ByteSpan coded, std::size_t length) {
  LzariDecodeResult result;
  if (coded.size() < sizeof kLzariPrefix ||
      !std::equal(std::begin(kLzariPrefix), std::end(kLzariPrefix), coded.begin())) {
    result.problem = "the coded data does not begin with \"akr.\"";
    return result;
  }
  if (length == 0) return result;
  auto decoder = std::make_unique<Decoder>(coded.subspan(sizeof kLzariPrefix));
  Decoder& d = *decoder;
  d.start();
  d.model.start();
  std::array<std::uint8_t, N> text{};
  for (int i = 0; i < N - F; ++i) text[i] = ' ';
  int r = N - F;
  Bytes out;
  out.reserve(
      std::min<std::size_t>(length, 64 * coded.size() + 4096));  // grows as decoding proves it
  const char* damaged = "the coded data is damaged";
  while (out.size() < length) {
    int c = d.decode_char();
    if (c < 0) {
      result.problem = damaged;
      return result;
    }
    if (c < 256) {
      out.push_back(static_cast<std::uint8_t>(c));
      text[r++] = static_cast<std::uint8_t>(c);
      r &= N - 1;
    } else {
      int position = d.decode_position();
      if (position < 0) {
        result.problem = damaged;
        return result;
      }
      int i = (r - position - 1) & (N - 1);
      int j = c - 255 + kThreshold;
      if (out.size() + static_cast<std::size_t>(j) > length) {
        result.problem = "the coded data is longer than the uncompressed length";
        return result;
      }
      for (int k = 0; k < j; ++k) {
        std::uint8_t b = text[(i + k) & (N - 1)];
        out.push_back(b);
        text[r++] = b;
        r &= N - 1;
      }
    }
    if (d.bits_past_end > kMaxBitsPastEnd) {
      result.problem = "the coded data ends too early";
      return result;
    }
  }
  result.data = std::move(out);
  return result;
}

}  // namespace ostra::image
