/*
 * Turns a BIN image into a URT loader file and supplies the name-or-number lookups for image types
 * and partitions. prepare_image pads the image or appends an information block.
 * build_header_payload and build_section describe the prepared bytes and cut them into partitions
 * and blocks, and assemble frames each payload with append_packet behind "MZ" and a packet count.
 * GenerateUrtFile and GenerateMultiImageUrtFile run this path through temporary files: the image
 * goes into TmpBin.btf, and partition_and_assemble reads it back, writes the header and section
 * files, and reads those back to assemble. build_urt does the same steps in memory, and a
 * partition or block size of 0 makes every path fail.
 */
#include "image/urt_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "base/file_io.h"
#include "image/checksums.h"

namespace ostra::image {

namespace {

// Casting through unsigned char keeps bytes above 0x7F valid arguments for std::tolower; only
// single-byte case folding is done.
std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names are tried first, case-insensitively, so a name wins over a number. Otherwise the whole
// text must be a decimal number of at most 0xFFFF: "7" gives 7 even though the list has six
// entries, while "", "7x", "-1" and "70000" give nullopt.
template <std::size_t Size>
std::optional<std::uint16_t> list_entry(const std::array<const char*, Size>& names,
                                        std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (lower(names[i]) == lower(text)) return static_cast<std::uint16_t>(i);
  unsigned value = 0;
  // end must reach the text's end, so trailing characters are rejected; an out-of-range number
  // sets error and is rejected too.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty() && value <= 0xFFFF)
    return static_cast<std::uint16_t>(value);
  return std::nullopt;
}

// Most significant byte first; bits above 24 are dropped, so 0x01234567 writes 23 45 67.
void put_u24_be(ByteWriter& w, std::uint32_t v) {
  w.u8(static_cast<std::uint8_t>(v >> 16));
  w.u8(static_cast<std::uint8_t>(v >> 8));
  w.u8(static_cast<std::uint8_t>(v));
}

// A 12-bit number in two bytes, the high byte masked with 0x0F.
void put_u12_be(ByteWriter& w, std::uint32_t v) {
  // Bits 12 and up vanish, so 4096 (0x1000) writes 00 00.
  w.u8(static_cast<std::uint8_t>((v >> 8) & 0x0F));
  w.u8(static_cast<std::uint8_t>(v));
}

// Keeps only the low byte, so 0x1234 becomes 0x34.
std::uint8_t low8(unsigned v) { return static_cast<std::uint8_t>(v); }

// The date and time bytes of the information blocks: day, month, year high, year low,
// hour, minute, second, 0.
void put_date_time(ByteWriter& w, const DateTime& t) {
  w.u8(low8(static_cast<unsigned>(t.day)));
  w.u8(low8(static_cast<unsigned>(t.month)));
  w.u8(low8(static_cast<unsigned>(t.year) >> 8));
  w.u8(low8(static_cast<unsigned>(t.year)));
  w.u8(low8(static_cast<unsigned>(t.hour)));
  w.u8(low8(static_cast<unsigned>(t.minute)));
  w.u8(low8(static_cast<unsigned>(t.second)));
  w.u8(0);
}

// Rounds up; b must not be 0. For example, ceil_div(5000, 2048) is (5000 + 2047) / 2048 = 3.
std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// Removes the three temporary files when a generation ends, however it ends.
class TemporaryFiles {
 public:
  // Only builds the paths; it creates no files.
  explicit TemporaryFiles(const std::filesystem::path& folder)
      : bin(folder / kTmpBinName),
        header(folder / kTmpHeaderName),
        section(folder / kTmpSectionName) {}
  // tmp lives on the generator's stack, so this runs on every return, including each early error
  // return.
  ~TemporaryFiles() {
    remove_file_quietly(bin);
    remove_file_quietly(header);
    remove_file_quietly(section);
  }
  // Copying is deleted so that each set of files is removed by exactly one destructor.
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  std::filesystem::path bin, header, section;
};

// The data length of every block, partition by partition, of an image of `size` bytes.
// (Taken from the geometry rather than the blocks' 12-bit length fields, so block sizes
// of 4096 and more, which the loader format does not forbid, still cut the section correctly.)
std::vector<std::size_t> block_lengths(std::size_t size, const UrtParameters& parameters) {
  std::vector<std::size_t> lengths;
  // Example: 70000 bytes with 32768-byte partitions and 2048-byte blocks give partitions of 32768,
  // 32768 and 4464 bytes, hence 16 + 16 + 3 blocks, the last being 368 bytes.
  for (std::size_t offset = 0; offset < size; offset += parameters.partition_size) {
    std::size_t length = std::min<std::size_t>(parameters.partition_size, size - offset);
    for (std::size_t at = 0; at < length; at += parameters.block_size)
      lengths.push_back(std::min<std::size_t>(parameters.block_size, length - at));
  }
  return lengths;
}

// Step 6: "MZ", the packet count, the header packet and one packet per block.
std::optional<Bytes> assemble(ByteSpan header, ByteSpan section, std::size_t image_size,
                              const UrtParameters& parameters) {
  // Each block packet's payload is the 12-byte block head plus its d data bytes, so the section is
  // walked by those lengths. A section shorter than the geometry expects gives nullopt instead of
  // a read past its end.
  std::vector<std::size_t> lengths = block_lengths(image_size, parameters);
  // Bytes 2 to 5 are filled once the block count is known: one header packet plus one per block,
  // so 35 blocks give 36.
  Bytes urt{'M', 'Z', 0, 0, 0, 0};
  // Each packet adds 9 framing bytes (start byte, 24-bit length, 32-bit sum, end byte) around its
  // payload.
  urt.reserve(6 + header.size() + section.size() + 9 * (1 + lengths.size()));
  store_u32_be(urt, 2, static_cast<std::uint32_t>(1 + lengths.size()));
  append_packet(urt, header);
  std::size_t at = 0;
  for (std::size_t d : lengths) {
    // Written as a subtraction because at never exceeds section.size(), so this cannot overflow
    // the way at + 12 + d could.
    if (section.size() - at < 12 + d) return std::nullopt;
    append_packet(urt, section.subspan(at, 12 + d));
    at += 12 + d;
  }
  return urt;
}

// Steps 3 to 7 over the prepared copy in TmpBin.btf.
int partition_and_assemble(const UrtParameters& parameters, const TemporaryFiles& tmp,
                           const std::filesystem::path& urt_path,
                           const ImageDescription& description, std::uint32_t start_address,
                           std::uint32_t end_address) {
  // Checked first because ceil_div divides by the block size and the block loops step by both
  // sizes; a 0 would divide by zero or never advance.
  if (parameters.partition_size == 0 || parameters.block_size == 0) return kUrtWriteFailed;
  // 3. Read the prepared copy.
  std::optional<Bytes> data = read_file(tmp.bin);
  if (!data) return kUrtReadFailed;
  PreparedImage prepared{std::move(*data), start_address, end_address};
  // 4, 5. Header and section files.
  if (!write_file(tmp.header, build_header_payload(prepared, parameters, description)))
    return kUrtOpenFailed;
  if (!write_file(tmp.section, build_section(prepared.data, parameters))) return kUrtOpenFailed;
  // 6. Assemble the URT file from the two temporary files.
  std::optional<Bytes> header = read_file(tmp.header);
  std::optional<Bytes> section = read_file(tmp.section);
  if (!header || !section) return kUrtTempOpenFailed;
  // The size of the prepared data is passed so that assemble cuts the section with the same
  // geometry build_section used.
  std::optional<Bytes> urt = assemble(*header, *section, prepared.data.size(), parameters);
  if (!urt) return kUrtReadFailed;
  // Every earlier failure returns before this point, so an existing URT file is touched only once
  // the whole file is built.
  if (!replace_file_atomically(urt_path, *urt)) return kUrtWriteFailed;
  return kUrtSuccess;
}

}  // namespace

std::optional<std::uint16_t> image_type_from_text(std::string_view text) {
  return list_entry(kImageTypeNames, text);
}

std::optional<std::uint16_t> partition_from_text(std::string_view text) {
  return list_entry(kPartitionNames, text);
}

// Numbers past the list print in decimal, so 9 gives "9", which image_type_from_text reads back as
// 9.
std::string image_type_text(unsigned type) {
  return type < kImageTypeNames.size() ? kImageTypeNames[type] : std::to_string(type);
}

std::string partition_text(unsigned partition) {
  return partition < kPartitionNames.size() ? kPartitionNames[partition]
                                            : std::to_string(partition);
}

UrtParameters SetUrtParameters(std::uint8_t header_table_id, std::uint8_t block_table_id,
                               unsigned partition_kb, std::uint16_t block_size,
                               std::uint8_t header_flag, std::uint8_t info_block_flag,
                               std::uint8_t address_group_flag,
                               const std::filesystem::path& working_folder) {
  UrtParameters p;
  p.header_table_id = header_table_id;
  p.block_table_id = block_table_id;
  // The product is taken in unsigned and then cut to 16 bits, so 96 KB gives 98304 mod 65536 =
  // 32768.
  p.partition_size = static_cast<std::uint16_t>(partition_kb * 1024u);
  p.block_size = block_size;
  p.header_flag = header_flag;
  p.info_block_flag = info_block_flag;
  p.address_group_flag = address_group_flag;
  // Stamped once here, so every generation with these parameters writes this same time.
  p.generated = current_date_time();
  p.temporary_folder = working_folder;
  return p;
}

// Chooses among three layouts. An application image with the information-block flag gets a block
// with versions, time, its load address, size and optionally six address-group words. Any other
// image with the flag is first padded to 32 bytes short of its area and gets a shorter block.
// Without the flag, a non-application image is padded to its whole area and an application image
// is left as it is. Any block is appended after the image bytes.
std::optional<PreparedImage> prepare_image(Bytes image, const UrtParameters& parameters,
                                           const ImageDescription& d) {
  PreparedImage out;
  out.start_address = d.start_address;
  out.end_address = d.end_address;
  const std::uint32_t image_size = static_cast<std::uint32_t>(image.size());
  // Computed in 64 bits, so an end address below the start gives a negative area, which pads
  // nothing, instead of a huge unsigned value.
  const std::int64_t area = std::int64_t{d.end_address} - std::int64_t{d.start_address};
  // Only grows the image, with 0xFF bytes, and never shrinks it. It returns false only when the
  // requested length passes kMaxPreparedImage, before anything is allocated.
  auto pad_to = [&](std::int64_t length) {
    if (length > static_cast<std::int64_t>(kMaxPreparedImage)) return false;
    if (length > static_cast<std::int64_t>(image.size()))
      image.resize(static_cast<std::size_t>(length), 0xFF);
    return true;
  };
  // Only the compressed flag picks between the two signature bytes.
  const std::uint8_t signature = d.compressed ? 0xAC : 0xAB;
  ByteWriter w;
  if (parameters.info_block_flag && d.image_type == kImageTypeApplication) {
    w.u8(low8((d.hardware_minor << 4) | d.software_minor));
    w.u8(low8(d.manufacture_id));
    w.u8(low8(d.hardware_major));
    w.u8(low8(d.software_major));
    put_date_time(w, parameters.generated);
    // Places the image so that the image plus 64 bytes ends at end_address. For example, end
    // 0x100000 with a 0x2000-byte image gives 0xFDFC0. No padding is done in this case.
    out.start_address = d.end_address - image_size - 64;
    w.fill(4, signature);
    w.u32_be(out.start_address);
    w.u32_be(image_size);
    w.u32_be(d.compressed ? d.decompress_address : 0);
    if (parameters.address_group_flag) {
      w.u32_be(d.resource_start);
      w.u32_be(d.resource_end);
      w.u32_be(d.sdb_start);
      w.u32_be(d.sdb_end);
      w.u32_be(d.adb_start);
      w.u32_be(d.adb_end);
    }
  } else if (parameters.info_block_flag) {
    // For example, area 0x8000 with a 0x1000-byte image pads to 0x7FE0 before the block is
    // appended.
    if (std::int64_t{image_size} + 32 < area && !pad_to(area - 32)) return std::nullopt;
    w.u8(low8(d.software_major));
    w.u8(low8(d.software_minor << 4));
    w.u8(0);
    w.u8(0);
    put_date_time(w, parameters.generated);
    w.fill(4, signature);
    w.u32_be(d.compressed ? d.decompress_address : 0);
    if (parameters.address_group_flag) {
      // The end address that goes into the header becomes start plus the unpadded image size.
      out.end_address = d.start_address + image_size;
      w.u32_be(d.start_address);
      w.u32_be(out.end_address);
    }
  } else if (d.image_type != kImageTypeApplication) {
    if (!pad_to(area)) return std::nullopt;
  }
  image.insert(image.end(), w.data().begin(), w.data().end());
  // Checked again after appending, because the block can push an image just under the limit past
  // it.
  if (image.size() > kMaxPreparedImage) return std::nullopt;
  out.data = std::move(image);
  return out;
}

Bytes build_header_payload(const PreparedImage& image, const UrtParameters& parameters,
                           const ImageDescription& d) {
  const std::size_t size = image.data.size();
  // With a partition size of 0 the table is empty, since ceil_div would otherwise divide by zero.
  const std::size_t partitions =
      parameters.partition_size ? ceil_div(size, parameters.partition_size) : 0;
  // Capped at 15 because its length is stored in a 4-bit field further down.
  std::string text = d.loader_text.substr(0, 15);
  const DateTime& t = parameters.generated;
  // The payload is exactly 36 fixed bytes plus the text plus 14 per partition, which is what the
  // reader's parse_header demands.
  ByteWriter w(36 + text.size() + 14 * partitions);
  w.u8(parameters.header_table_id);
  // High bit set plus a 12-bit count that leaves out the text. For example, 3 partitions give 47 +
  // 42 = 89, so the field is 0x8059.
  w.u16_be(static_cast<std::uint16_t>(0x8000u | ((47u + 14u * partitions) & 0x0FFFu)));
  w.u8(static_cast<std::uint8_t>(((d.image_type & 0xFu) << 4) | (d.destination & 0xFu)));
  w.u8(static_cast<std::uint8_t>(((d.hardware_minor & 0xFu) << 4) | (d.software_minor & 0xFu)));
  w.u8(low8(d.manufacture_id));
  w.u8(low8(d.hardware_major));
  w.u8(low8(d.software_major));
  w.u8(static_cast<std::uint8_t>(text.size() & 0xFu));
  w.bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  w.u32_be(static_cast<std::uint32_t>(size));
  w.u8(low8(static_cast<unsigned>(t.day)));
  w.u8(low8(static_cast<unsigned>(t.month)));
  w.u8(low8(static_cast<unsigned>(t.year) >> 8));
  w.u8(low8(static_cast<unsigned>(t.year)));
  w.u8(parameters.header_flag);
  w.u8(low8(static_cast<unsigned>(t.hour)));
  w.u8(low8(static_cast<unsigned>(t.minute)));
  w.u8(low8(static_cast<unsigned>(t.second)));
  w.u32_be(image.start_address);
  w.u32_be(image.end_address);
  put_u24_be(w, static_cast<std::uint32_t>(partitions));
  ByteSpan all(image.data);
  // Stays the CRC of no bytes only when there are no partitions; otherwise partition 0's CRC
  // replaces it.
  std::uint32_t image_crc = crc32_mpeg2({});
  for (std::size_t p = 0; p < partitions; ++p) {
    std::size_t offset = p * parameters.partition_size;
    std::size_t length = std::min<std::size_t>(parameters.partition_size, size - offset);
    std::uint32_t crc = crc32_mpeg2(all.subspan(offset, length));
    // Partition CRCs are chained in offset order, each with its length, so the image is read only
    // once.
    image_crc = p == 0 ? crc : crc32_mpeg2_combine(image_crc, crc, length);
    w.u32_be(static_cast<std::uint32_t>(offset));
    // One byte per partition's block count: for example, 32768 / 2048 = 16, and 4464 bytes need 3
    // blocks.
    w.u8(static_cast<std::uint8_t>(ceil_div(length, parameters.block_size)));
    put_u24_be(w, static_cast<std::uint32_t>(length));
    put_u12_be(w, parameters.block_size);
    w.u32_be(crc);
  }
  w.u32_be(image_crc);
  return w.take();
}

Bytes build_section(ByteSpan image, const UrtParameters& parameters) {
  // Capacity is the image plus a 12-byte head for each block, with one block extra for a partial
  // last block.
  ByteWriter w(image.size() +
               12 * (image.size() / std::max<std::size_t>(parameters.block_size, 1) + 1));
  // With either size 0 the section is empty, and assemble then refuses it when blocks are
  // expected.
  if (parameters.partition_size == 0 || parameters.block_size == 0) return w.take();
  std::size_t partition = 0;
  for (std::size_t offset = 0; offset < image.size();
       offset += parameters.partition_size, ++partition) {
    std::size_t length = std::min<std::size_t>(parameters.partition_size, image.size() - offset);
    std::size_t block = 0;
    for (std::size_t at = 0; at < length; at += parameters.block_size, ++block) {
      std::size_t d = std::min<std::size_t>(parameters.block_size, length - at);
      w.u8(parameters.block_table_id);
      // For example, a 2048-byte block gives 2048 + 9 = 0x809, written as 0x8809.
      w.u16_be(static_cast<std::uint16_t>(0x8000u | ((d + 9) & 0x0FFFu)));
      // The offset within the partition is kept to 18 bits; the reader masks it the same way.
      put_u24_be(w, static_cast<std::uint32_t>(at & 0x3FFFFu));
      put_u24_be(w, static_cast<std::uint32_t>(partition));
      // The block number and the partition's block count are both one byte, so counting restarts
      // in each partition.
      w.u8(static_cast<std::uint8_t>(block));
      put_u12_be(w, static_cast<std::uint32_t>(d));
      w.bytes(image.subspan(offset + at, d));
    }
  }
  return w.take();
}

void append_packet(Bytes& out, ByteSpan payload) {
  // Only the low 24 bits of the size are written into the packet.
  const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
  out.push_back(0x02);
  out.push_back(static_cast<std::uint8_t>(length >> 16));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), payload.begin(), payload.end());
  // The 32-bit byte sum of the payload is written most significant byte first, after the payload.
  std::uint32_t sum = byte_sum32(payload);
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(sum >> shift));
  out.push_back(0x03);
}

std::optional<Bytes> build_urt(const PreparedImage& image, const UrtParameters& parameters,
                               const ImageDescription& description) {
  // Guarded here because build_header_payload divides by the block size in ceil_div.
  if (parameters.partition_size == 0 || parameters.block_size == 0) return std::nullopt;
  return assemble(build_header_payload(image, parameters, description),
                  build_section(image.data, parameters), image.data.size(), parameters);
}

int GenerateUrtFile(const UrtParameters& parameters, const std::filesystem::path& image_path,
                    const std::filesystem::path& urt_path, const ImageDescription& description) {
  // Created before any file is written, so every return below removes all three temporary files.
  TemporaryFiles tmp(parameters.temporary_folder);
  // 1. Copy the image into TmpBin.btf.
  std::optional<Bytes> image = read_file(image_path);
  if (!image) return kUrtOpenFailed;
  // The unprepared copy is written first and then overwritten with the prepared bytes.
  if (!write_file(tmp.bin, *image)) return kUrtOpenFailed;
  // 2. Information block or padding, written back into the copy.
  std::optional<PreparedImage> prepared = prepare_image(std::move(*image), parameters, description);
  if (!prepared) return kUrtWriteFailed;
  if (!write_file(tmp.bin, prepared->data)) return kUrtWriteFailed;
  // The addresses come from prepare_image, which may have moved the start or the end.
  return partition_and_assemble(parameters, tmp, urt_path, description, prepared->start_address,
                                prepared->end_address);
}

int GenerateMultiImageUrtFile(const UrtParameters& parameters, Messenger& messages,
                              const std::filesystem::path& urt_path,
                              const MultiImageEntry& application, const MultiImageEntry& resource,
                              const MultiImageEntry& static_database) {
  std::vector<const MultiImageEntry*> chosen;
  // Candidates are taken in the order application, resource, static database; stable_sort keeps
  // that order for equal start addresses.
  for (const MultiImageEntry* e : {&application, &resource, &static_database})
    if (e->chosen) chosen.push_back(e);
  if (chosen.empty()) return kUrtWriteFailed;
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const MultiImageEntry* a, const MultiImageEntry* b) {
                     return a->description.start_address < b->description.start_address;
                   });
  TemporaryFiles tmp(parameters.temporary_folder);
  Bytes combined;
  const std::uint32_t base = chosen.front()->description.start_address;
  for (const MultiImageEntry* e : chosen) {
    std::optional<Bytes> data = read_file(e->file);
    if (!data) {
      // The messenger's caption is swapped only for this message and restored before returning.
      std::string caption = messages.caption();
      messages.set_caption("Test");
      messages.error(" File Open Error :- 002 ");
      messages.set_caption(caption);
      return kUrtWriteFailed;
    }
    // Cannot underflow because the list is sorted and base is the smallest start address.
    std::size_t offset = e->description.start_address - base;
    if (offset < combined.size()) return kUrtWriteFailed;  // the previous image runs into this one
    if (offset + data->size() > kMaxPreparedImage) return kUrtWriteFailed;
    // For example, with base 0x10000, a first image of 0x3000 bytes and a second at 0x14000,
    // offset is 0x4000 and 0x1000 bytes of 0xFF fill the gap.
    combined.resize(offset, 0xFF);
    combined.insert(combined.end(), data->begin(), data->end());
  }
  if (!write_file(tmp.bin, combined)) return kUrtOpenFailed;
  ImageDescription header = chosen.front()->description;
  // The end address comes from the image with the last start address, not necessarily the largest
  // end.
  return partition_and_assemble(parameters, tmp, urt_path, header, base,
                                chosen.back()->description.end_address);
}

std::string urt_success_text(const std::filesystem::path& urt_path) {
  return urt_path.string() + " \nfile is generated successfully.";
}

}  // namespace ostra::image
