/*
 * Prepares the files for two kinds of upload. For ADB, the database is written into the working
 * folder's ADB and E2P image files; existing files are reused so bytes no partition writes are
 * kept. Each image is then wrapped in a URT file, and both URT paths are handed back. For SDB, a
 * size estimate is checked, a BIN file is saved and optionally compressed, and that file is
 * wrapped in one URT file, with the intermediate files deleted afterwards. The check_ functions
 * run the record-count preconditions separately.
 */
#include "link/database_upload.h"

#include <algorithm>
#include <cerrno>

#include "base/file_io.h"
#include "base/text_format.h"
#include "image/compressed_image.h"
#include "image/urt_file.h"
#include "link/adb_image.h"
#include "link/file_reason.h"
#include "sdb/bin_file.h"

namespace ostra::link {

namespace {

// The limits 16 and 8 match lnb_slots for the two product types.
bool check_lnb_limit(DatabaseContext& context) {
  if (context.store.lnb_count() > lnb_slots(context.product_type)) {
    context.messages.error(context.product_type == 2 ? "LNB records exceeds the limit 16"
                                                     : "LNB records exceeds the limit 8");
    return false;
  }
  return true;
}

// An image file of the working folder, opened for update or created filled with 0xFF.
Bytes open_or_create(const std::filesystem::path& path, std::size_t size, bool& fresh) {
  std::optional<Bytes> existing = read_file(path);
  // fresh is true only when the file could not be read. write_e2p_image then resets the Kelvo
  // defaults and the carrier parameter block.
  fresh = !existing;
  Bytes image = existing ? std::move(*existing) : Bytes(size, 0xFF);
  // An existing file of another length is cut or padded with 0xFF to size.
  image.resize(size, 0xFF);
  return image;
}

}  // namespace

// Checks the LNB limit first, then that at least one LNB and one satellite exist. It stops at the
// first failure.
bool check_adb_upload(DatabaseContext& context) {
  if (!check_lnb_limit(context)) return false;
  if (context.store.lnb_count() == 0) {
    context.messages.error("LNB Information should be entered");
    return false;
  }
  if (context.store.satellite_count() == 0) {
    context.messages.error("Satellite Information should be entered");
    return false;
  }
  return true;
}

bool CreateADBBINFilesToUpload(DatabaseContext& context, const std::filesystem::path& folder,
                               const ReceiverIdentity& identity,
                               std::vector<std::filesystem::path>& upload_list) {
  upload_list.clear();
  const int type = context.product_type;
  Database db = context.store.snapshot();
  std::string limit = check_adb_limits(db, type);
  if (!limit.empty()) {
    context.messages.error(limit);
    return false;
  }
  bool adb_fresh = false, e2p_fresh = false;
  const auto adb_path = folder / "ZqvADBDump.dbi";
  const auto e2p_path = folder / "ZqvE2PDump.dbi";
  // The ADB image is built first because the carrier entry count it returns is needed for the E2P
  // image.
  Bytes adb = open_or_create(adb_path, kAdbImageSize, adb_fresh);
  std::uint32_t carrier_entries = write_adb_partitions(db, type, adb);
  // Clearing errno lets file_reason describe this write's failure and not an older one.
  errno = 0;
  if (!write_file(adb_path, adb)) {
    context.messages.error("File access error - CreateADBBINFilesToUpload.\n" +
                           file_reason(adb_path, errno));
    return false;
  }
  Bytes e2p = open_or_create(e2p_path, kE2pImageSize, e2p_fresh);
  write_e2p_image(db, type, carrier_entries, context.user_settings(), e2p_fresh, e2p);
  errno = 0;
  if (!write_file(e2p_path, e2p)) {
    context.messages.error("File write access error :- Kelvo Partition\n" +
                           file_reason(e2p_path, errno));
    return false;
  }

  image::ImageDescription adb_desc;
  adb_desc.image_type = 0;
  adb_desc.destination = 7;
  adb_desc.loader_text = "Active Database";
  adb_desc.start_address = 0x7FE00000;
  adb_desc.end_address = 0x7FE40000;
  adb_desc.manufacture_id = identity.manufacture_id;
  adb_desc.hardware_major = identity.hardware_major;
  adb_desc.hardware_minor = identity.hardware_minor;
  adb_desc.software_major = identity.software_major;
  adb_desc.software_minor = identity.software_minor;
  auto params = image::SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 0, 0, folder);
  if (int r = image::GenerateUrtFile(params, adb_path, folder / kAdbUrtName, adb_desc);
      r != image::kUrtSuccess) {
    context.messages.error("ADB info. urt generation failed.\n" + (folder / kAdbUrtName).string() +
                           ": " + urt_result_reason(r));
    return false;
  }
  // Copying the ADB description keeps the receiver identity fields.
  image::ImageDescription e2p_desc = adb_desc;
  e2p_desc.image_type = 3;
  e2p_desc.destination = 0;
  e2p_desc.loader_text = "E2P Data";
  e2p_desc.start_address = 0;
  e2p_desc.end_address = kE2pImageSize;
  params = image::SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 0, 0, folder);
  if (int r = image::GenerateUrtFile(params, e2p_path, folder / kKelvoUrtName, e2p_desc);
      r != image::kUrtSuccess) {
    // When the second URT fails, the first is removed, so no half pair is left; the two image
    // files stay.
    remove_file_quietly(folder / kAdbUrtName);
    context.messages.error("Kelvo Info. urt generation failed.\n" +
                           (folder / kKelvoUrtName).string() + ": " + urt_result_reason(r));
    return false;
  }
  // The ADB URT comes first, then the Kelvo URT.
  upload_list = {folder / kAdbUrtName, folder / kKelvoUrtName};
  for (const char* stale : {"tmpKelvoE.bin", "tmpLSD.bin", "tmpCSD.bin", "tmpOSL.bin"})
    remove_file_quietly(folder / stale);
  return true;
}

std::uint64_t sdb_upload_size(std::uint64_t l, std::uint64_t s, std::uint64_t c, std::uint64_t v) {
  // Example: 2 LNBs, 3 satellites, 10 carriers and 100 services give 28*14 + 12*32 + 34*100 = 392
  // + 384 + 3400 = 4176 bytes.
  return 28 * (s + 11) + 12 * (l + 3 * c) + 34 * v;
}

// Like check_adb_upload, but also requires a carrier and at least one satellite marked factory
// default.
bool check_sdb_upload(DatabaseContext& context) {
  if (!check_lnb_limit(context)) return false;
  const WorkingStore& store = context.store;
  if (store.lnb_count() == 0) {
    context.messages.error("LNB Information should be entered");
    return false;
  }
  if (store.satellite_count() == 0) {
    context.messages.error("Satellite Information should be entered");
    return false;
  }
  if (store.carrier_count() == 0) {
    context.messages.error("Carrier Information should be entered");
    return false;
  }
  Database db = store.snapshot();
  if (std::none_of(db.satellites.begin(), db.satellites.end(),
                   [](const SatelliteRecord& s) { return s.factory_default != 0; })) {
    context.messages.error("Minimum one satellite should be factory default to upload as sdb");
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> prepare_sdb_upload(DatabaseContext& context,
                                                        const std::filesystem::path& folder,
                                                        const SdbUploadOptions& options) {
  const WorkingStore& store = context.store;
  std::uint64_t size = sdb_upload_size(store.lnb_count(), store.satellite_count(),
                                       store.carrier_count(), store.service_count());
  // The estimate is checked before anything is written, so an oversized database leaves no files
  // behind.
  if (size > kSdbUploadLimit) {
    context.messages.error(format_text(
        "Upload as SDB process failed.\nFile size exceeds the limit 65440 Bytes [ %d Bytes ]",
        static_cast<int>(size)));
    return std::nullopt;
  }
  const auto bin_path = folder / kSdbBinName;
  // The flag is raised only for the duration of SaveBinFile and cleared whether or not the save
  // succeeded.
  context.calculate_size_flag = true;
  bool saved = sdb::SaveBinFile(context, bin_path, {.keep_new_layout = false, .full_tables = true});
  context.calculate_size_flag = false;
  if (!saved) {
    context.messages.error("Error No: -11 \n Save as BIN File");
    return std::nullopt;
  }
  std::filesystem::path image_path = bin_path;
  if (options.compression_enabled) {
    // An injected confirm_compression callback takes the place of the question to the user.
    bool yes = options.confirm_compression
                   ? options.confirm_compression()
                   : context.messages.ask("Do you want to compress the image");
    if (yes) {
      std::optional<Bytes> bin = read_file(bin_path);
      // The stored level is 0-based, hence the + 1. A BIN file that cannot be read back yields a
      // failed result carrying kInputMissingMessage.
      image::CompressResult packed =
          bin ? image::compress_image(*bin,
                                      options.compression_type == 1
                                          ? image::CompressionType::Bin2Cod
                                          : image::CompressionType::Zlib,
                                      options.compression_level + 1)
              : image::CompressResult{{}, image::kInputMissingMessage};
      if (!packed.ok() || !write_file(folder / kCompressedBinName, packed.file)) {
        remove_file_quietly(bin_path);
        // A failed packing reports its own message; a packing that succeeded but could not be
        // written reports the general compression failure.
        context.messages.error(packed.ok() ? image::kCompressionFailedMessage : packed.failure);
        return std::nullopt;
      }
      image_path = folder / kCompressedBinName;
    }
  }
  // Same parameters as the ADB upload except for the sixth argument.
  auto params = image::SetUrtParameters(0xF1, 0xF2, 32, 2048, 0, 1, 0, folder);
  image::ImageDescription desc;
  desc.image_type = 0;
  desc.destination = 7;
  desc.manufacture_id = 162;
  desc.loader_text = "Database";
  desc.start_address = 0x7FE40000;
  desc.end_address = 0x7FE50000;
  desc.software_major = 1;
  desc.hardware_major = 1;
  const auto urt_path = folder / kSdbUrtName;
  int result = image::GenerateUrtFile(params, image_path, urt_path, desc);
  // Both intermediate files are removed whatever the result; the compressed one may not exist.
  remove_file_quietly(bin_path);
  remove_file_quietly(folder / kCompressedBinName);
  if (result != image::kUrtSuccess) {
    context.messages.error("URT File generation process failed\n" + urt_path.string() + ": " +
                           urt_result_reason(result));
    return std::nullopt;
  }
  return urt_path;
}

}  // namespace ostra::link
