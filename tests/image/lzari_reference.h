// A second, independent rendering of the published LZARI program (Haruhiko Okumura,
// 1989), kept as close to the original C text as C++ allows: global-style state, the
// original names, getc()-like input that reads EOF (all one bits) past the end. The
// tests check the library's coder against it byte for byte, and that its decoder,
// given only the length, gets every input back from the library's streams.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ostra::test::lzari_reference {

// Holds every piece of state for one run, and only StartModel and InitTree reset part of it, so
// each Encode or Decode needs a fresh object, as encode and decode below create.
struct Lzari {
  // N is the ring buffer size and F the longest match; matches of THRESHOLD bytes or fewer go out
  // as literals. NIL, one past the last buffer position, marks an absent tree link.
  static constexpr int N = 4096, F = 60, THRESHOLD = 2, NIL = N;
  static constexpr int M = 15;
  // M = 15 gives a 17-bit coding range: Q4 = 2^17, and Q1, Q2 and Q3 are its quarter points.
  // MAX_CUM bounds the symbol total before UpdateModel halves the counts.
  static constexpr unsigned long Q1 = 1UL << M, Q2 = 2 * Q1, Q3 = 3 * Q1, Q4 = 4 * Q1,
                                 MAX_CUM = Q1 - 1;
  // 256 byte values plus one symbol for each match length 3..60, which is 256 + 58 = 314.
  static constexpr int N_CHAR = 256 - THRESHOLD + F;

  // "files"
  std::vector<std::uint8_t> in;
  std::size_t in_pos = 0;
  std::vector<std::uint8_t> out;
  // Past the end it returns -1, which GetBit turns into a byte of all one bits.
  int getc_() { return in_pos < in.size() ? in[in_pos++] : -1; }
  void putc_(int c) { out.push_back(static_cast<std::uint8_t>(c)); }

  // The F - 1 extra bytes mirror the start of the buffer (see Encode), so InsertNode can compare F
  // bytes from any position without wrapping.
  unsigned char text_buf[N + F - 1] = {};
  // Binary search trees over buffer positions; rson[N + 1 + c] is the root for strings that start
  // with byte c.
  int match_position = 0, match_length = 0, lson[N + 1] = {}, rson[N + 257] = {}, dad[N + 1] = {};
  // low and high bound the coder's interval, and value is the decoder's window onto the stream.
  // shifts counts the opposite bits still owed after middle-half rescaling.
  unsigned long low = 0, high = Q4, value = 0;
  int shifts = 0;
  // Symbols are kept in order of falling frequency. sym_cum[i] is the total frequency of the
  // symbols above i, so sym_cum[0] is the grand total. position_cum is fixed once built.
  int char_to_sym[N_CHAR] = {}, sym_to_char[N_CHAR + 1] = {};
  unsigned int sym_freq[N_CHAR + 1] = {}, sym_cum[N_CHAR + 1] = {}, position_cum[N + 1] = {};
  // Bits are packed from the most significant end; getmask starts at 0 so the first GetBit reads a
  // byte.
  unsigned int putbuffer = 0, putmask = 128;
  unsigned int getbuffer = 0, getmask = 0;

  void PutBit(int bit) {
    if (bit) putbuffer |= putmask;
    if ((putmask >>= 1) == 0) {
      putc_(static_cast<int>(putbuffer));
      putbuffer = 0;
      putmask = 128;
    }
  }
  // Seven zero bits complete and write any partly filled byte. When no bit was pending, they stay
  // in the buffer and are never written.
  void FlushBitBuffer() {
    for (int i = 0; i < 7; i++) PutBit(0);
  }
  int GetBit() {
    if ((getmask >>= 1) == 0) {
      getbuffer = static_cast<unsigned int>(getc_());
      getmask = 128;
    }
    return ((getbuffer & getmask) != 0);
  }

  // Empties the 256 roots and marks every position as outside the trees, which DeleteNode checks.
  void InitTree() {
    for (int i = N + 1; i <= N + 256; i++) rson[i] = NIL;
    for (int i = 0; i < N; i++) dad[i] = NIL;
  }
  // Inserts the string at r into the tree of its first byte, comparing up to F bytes with each
  // node it passes. The longest match of more than THRESHOLD bytes sets match_length, and
  // match_position becomes the distance back; ties keep the nearer one.
  void InsertNode(int r) {
    int i, p, cmp, temp;
    unsigned char* key;
    cmp = 1;
    key = &text_buf[r];
    p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    match_length = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != NIL)
          p = rson[p];
        else {
          rson[p] = r;
          dad[r] = p;
          return;
        }
      } else {
        if (lson[p] != NIL)
          p = lson[p];
        else {
          lson[p] = r;
          dad[r] = p;
          return;
        }
      }
      for (i = 1; i < F; i++)
        if ((cmp = key[i] - text_buf[p + i]) != 0) break;
      if (i > THRESHOLD) {
        if (i > match_length) {
          // The distance wraps with the buffer: r = 5 and p = 4090 give (5 - 4090) & 4095 = 11.
          match_position = (r - p) & (N - 1);
          // A full F-byte match stops the search, and r then takes over p's place in the tree.
          if ((match_length = i) >= F) break;
        } else if (i == match_length) {
          if ((temp = (r - p) & (N - 1)) < match_position) match_position = temp;
        }
      }
    }
    // r inherits p's parent and children, and p leaves the tree, so that string is found at the
    // newer position r from now on.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p)
      rson[dad[p]] = r;
    else
      lson[dad[p]] = r;
    dad[p] = NIL;
  }
  // Removes p from its tree; when p has two children, the rightmost node of its left subtree takes
  // p's place.
  void DeleteNode(int p) {
    int q;
    // A position that is not in any tree, such as one never inserted, is skipped.
    if (dad[p] == NIL) return;
    if (rson[p] == NIL)
      q = lson[p];
    else if (lson[p] == NIL)
      q = rson[p];
    else {
      q = lson[p];
      if (rson[q] != NIL) {
        do {
          q = rson[q];
        } while (rson[q] != NIL);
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
    dad[p] = NIL;
  }

  // Each symbol starts with count 1, with symbol s standing for character s - 1, so the total
  // starts at 314. Position weights fall with distance: 10000 / 201 = 49 for the nearest and 10000
  // / 4296 = 2 for the farthest.
  void StartModel() {
    int ch, sym, i;
    sym_cum[N_CHAR] = 0;
    for (sym = N_CHAR; sym >= 1; sym--) {
      ch = sym - 1;
      char_to_sym[ch] = sym;
      sym_to_char[sym] = ch;
      sym_freq[sym] = 1;
      sym_cum[sym - 1] = sym_cum[sym] + sym_freq[sym];
    }
    // sym_freq[0] = 0 stops the search loop in UpdateModel at symbol 1, since every real count is
    // at least one.
    sym_freq[0] = 0;
    position_cum[N] = 0;
    for (i = N; i >= 1; i--) position_cum[i - 1] = position_cum[i] + 10000 / (i + 200);
  }
  void UpdateModel(int sym) {
    int i, c, ch_i, ch_sym;
    // When the total reaches MAX_CUM, every count is halved with rounding up, so none drops to
    // zero, and the running totals are rebuilt.
    if (sym_cum[0] >= MAX_CUM) {
      c = 0;
      for (i = N_CHAR; i > 0; i--) {
        sym_cum[i] = c;
        c += (sym_freq[i] = (sym_freq[i] + 1) >> 1);
      }
      sym_cum[0] = c;
    }
    // Finds the first symbol with the same count as sym; swapping their characters keeps the
    // counts in falling order after the increment.
    for (i = sym; sym_freq[i] == sym_freq[i - 1]; i--) {
    }
    if (i < sym) {
      ch_i = sym_to_char[i];
      ch_sym = sym_to_char[sym];
      sym_to_char[i] = ch_sym;
      sym_to_char[sym] = ch_i;
      char_to_sym[ch_i] = sym;
      char_to_sym[ch_sym] = i;
    }
    sym_freq[i]++;
    while (--i >= 0) sym_cum[i]++;
  }
  // Writes the bit, then one opposite bit for each pending middle-half step.
  void Output(int bit) {
    PutBit(bit);
    for (; shifts > 0; shifts--) PutBit(!bit);
  }
  // Narrows the interval to the symbol's slice, from sym_cum[sym] to sym_cum[sym - 1] scaled by
  // range / total. It then doubles the interval out of each half or middle half it fits into,
  // writing the bits that are decided.
  void EncodeChar(int ch) {
    int sym = char_to_sym[ch];
    unsigned long range = high - low;
    high = low + (range * sym_cum[sym - 1]) / sym_cum[0];
    low += (range * sym_cum[sym]) / sym_cum[0];
    for (;;) {
      if (high <= Q2)
        Output(0);
      else if (low >= Q2) {
        Output(1);
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        shifts++;
        low -= Q1;
        high -= Q1;
      } else
        break;
      low += low;
      high += high;
    }
    UpdateModel(sym);
  }
  // The same narrowing and rescaling, using the fixed position table, which is never updated.
  void EncodePosition(int position) {
    unsigned long range = high - low;
    high = low + (range * position_cum[position]) / position_cum[0];
    low += (range * position_cum[position + 1]) / position_cum[0];
    for (;;) {
      if (high <= Q2)
        Output(0);
      else if (low >= Q2) {
        Output(1);
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        shifts++;
        low -= Q1;
        high -= Q1;
      } else
        break;
      low += low;
      high += high;
    }
  }
  // One more bit names the quarter that holds low, and the extra shift adds its opposite, enough
  // to leave the decoder's value inside the final interval.
  void EncodeEnd() {
    shifts++;
    if (low < Q1)
      Output(0);
    else
      Output(1);
    FlushBitBuffer();
  }
  // sym_cum falls as the index rises, so this finds the smallest symbol i with sym_cum[i] <= x,
  // the one whose slice holds x.
  int BinarySearchSym(unsigned int x) {
    int i = 1, j = N_CHAR, k;
    while (i < j) {
      k = (i + j) / 2;
      if (sym_cum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    return i;
  }
  int BinarySearchPos(unsigned int x) {
    int i = 1, j = N, k;
    while (i < j) {
      k = (i + j) / 2;
      if (position_cum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    // Returns the position whose slice, from position_cum[pos + 1] to position_cum[pos], holds x.
    return i - 1;
  }
  // Reads M + 2 = 17 bits, the width of Q4.
  void StartDecode() {
    for (int i = 0; i < M + 2; i++) value = 2 * value + GetBit();
  }
  int DecodeChar() {
    int sym, ch;
    unsigned long range = high - low;
    // Reverses the encoder's scaling to find the symbol whose slice value falls in.
    sym = BinarySearchSym((unsigned int)(((value - low + 1) * sym_cum[0] - 1) / range));
    high = low + (range * sym_cum[sym - 1]) / sym_cum[0];
    low += (range * sym_cum[sym]) / sym_cum[0];
    // Mirrors the encoder's rescaling; an interval in the lower half is not shifted and is only
    // doubled.
    for (;;) {
      if (low >= Q2) {
        value -= Q2;
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        value -= Q1;
        low -= Q1;
        high -= Q1;
      } else if (high > Q2)
        break;
      value = 2 * value + GetBit();
      low += low;
      high += high;
    }
    ch = sym_to_char[sym];
    UpdateModel(sym);
    return ch;
  }
  int DecodePosition() {
    int position;
    unsigned long range = high - low;
    position = BinarySearchPos((unsigned int)(((value - low + 1) * position_cum[0] - 1) / range));
    high = low + (range * position_cum[position]) / position_cum[0];
    low += (range * position_cum[position + 1]) / position_cum[0];
    for (;;) {
      if (low >= Q2) {
        value -= Q2;
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        value -= Q1;
        low -= Q1;
        high -= Q1;
      } else if (high > Q2)
        break;
      value = 2 * value + GetBit();
      low += low;
      high += high;
    }
    return position;
  }

  // Encode() without the length word in front (the container keeps the length).
  void Encode() {
    int i, c, len, r, s, last_match_length;
    // An empty input writes nothing at all, not even the closing bits; Decode with a length of 0
    // matches this by reading nothing.
    if (in.empty()) return;
    StartModel();
    InitTree();
    s = 0;
    r = N - F;
    // The window before r starts as spaces, which Decode fills the same way, so early matches may
    // point into them.
    for (i = s; i < r; i++) text_buf[i] = ' ';
    for (len = 0; len < F && (c = getc_()) != -1; len++)
      text_buf[r + len] = static_cast<unsigned char>(c);
    // The F strings that end just before r, all spaces, go into the tree before r itself.
    for (i = 1; i <= F; i++) InsertNode(r - i);
    InsertNode(r);
    do {
      // Near the end of the input a match may run past the remaining bytes, so it is cut to len.
      if (match_length > len) match_length = len;
      if (match_length <= THRESHOLD) {
        match_length = 1;
        EncodeChar(text_buf[r]);
      } else {
        // Match length 3 maps to symbol 256, the first one after the 256 byte values. The position
        // is sent as the distance minus one, giving 0..4095.
        EncodeChar(255 - THRESHOLD + match_length);
        EncodePosition(match_position - 1);
      }
      last_match_length = match_length;
      for (i = 0; i < last_match_length && (c = getc_()) != -1; i++) {
        DeleteNode(s);
        text_buf[s] = static_cast<unsigned char>(c);
        // Bytes written to the first F - 1 slots are also copied past the end of the buffer.
        if (s < F - 1) text_buf[s + N] = static_cast<unsigned char>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      // After the input runs out, the window still slides by the match length, and len shrinks so
      // the loop ends when the lookahead is empty.
      while (i++ < last_match_length) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    EncodeEnd();
  }

  // Decode() given textsize from outside.
  void Decode(unsigned long textsize) {
    // The stream carries no end marker, so textsize must come from outside.
    int i, j, k, r, c;
    unsigned long count;
    if (textsize == 0) return;
    StartDecode();
    StartModel();
    // Uses the same starting window and the same r as Encode.
    for (i = 0; i < N - F; i++) text_buf[i] = ' ';
    r = N - F;
    for (count = 0; count < textsize;) {
      c = DecodeChar();
      if (c < 256) {
        putc_(c);
        text_buf[r++] = static_cast<unsigned char>(c);
        r &= (N - 1);
        count++;
      } else {
        // i is where the copy starts: r minus the distance, which is the sent value plus one.
        i = (r - DecodePosition() - 1) & (N - 1);
        // Symbol c stands for length c - 253, so 256 gives 3.
        j = c - 255 + THRESHOLD;
        // Copies byte by byte through the ring, so a match longer than its distance repeats the
        // bytes just written.
        for (k = 0; k < j; k++) {
          c = text_buf[(i + k) & (N - 1)];
          putc_(c);
          text_buf[r++] = static_cast<unsigned char>(c);
          r &= (N - 1);
          count++;
        }
      }
    }
  }
};

// The bit stream (without "akr.") of the original encoder.
inline std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& data) {
  // make_unique places the large arrays on the heap; out receives the bit stream.
  auto coder = std::make_unique<Lzari>();
  coder->in = data;
  coder->Encode();
  return coder->out;
}

// The original decoder over a bit stream (without "akr.").
inline std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& bits,
                                        unsigned long length) {
  // Decodes exactly length bytes from bits into out.
  auto coder = std::make_unique<Lzari>();
  coder->in = bits;
  coder->Decode(length);
  return coder->out;
}

}  // namespace ostra::test::lzari_reference
