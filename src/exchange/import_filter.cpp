/*
 * Implements the import wizard's LNB list editing, its satellite, carrier and service selection
 * with filter slots, and the counting helpers, all on an ImportFiles held in memory. Entries are
 * grouped by counts: carrier_counts[s] says how many consecutive carriers belong to satellite s,
 * and service_counts[c] how many consecutive services belong to carrier c, so ranges come from
 * prefix sums or running offsets. The satellite step sets carrier selection and unselects the
 * services of rejected carriers. The carrier step then filters services only under carriers still
 * selected, so ApplySatelliteStep has to run before ApplyCarrierStep. LNB entries are only marked
 * deleted, never removed, and callers address them by their index among present entries.
 */
#include "exchange/import_filter.h"

#include <algorithm>
#include <numeric>

namespace ostra::exchange {

namespace {

constexpr std::uint16_t kWizardLnbFrequency = 5150;
constexpr std::size_t kLnbCountLimit = 256;

// Index into files.lnbs of the present entry with the given 0-based present index.
std::optional<std::size_t> present_entry(const ImportFiles& files, int present_index) {
  // A negative index means nothing is selected. Deleted entries are skipped while counting, so
  // with marks 1,0,1 the present index 1 maps to vector index 2.
  if (present_index < 0) return std::nullopt;
  int seen = 0;
  for (std::size_t i = 0; i < files.lnbs.size(); ++i)
    if (files.lnbs[i].mark != 0 && seen++ == present_index) return i;
  return std::nullopt;
}

// Band 2 keeps only frequencies above 5000 and band 1 only those at or below 5000. Polarisation 1
// keeps nonzero polarisation values and 2 keeps zero. A band with polarisation 0 passes both
// polarisations.
bool carrier_passes(const ImportCarrierEntry& c, const FilterSlot& slot) {
  if (slot.select_all) return true;
  std::uint8_t polarization = slot.bits0, band = slot.bits1;
  if (band == 2 && c.frequency <= 5000) return false;
  if (band == 1 && c.frequency > 5000) return false;
  // A slot with neither band nor polarisation set, and Select All off, passes nothing.
  if (band == 0 && polarization == 0) return false;
  if (polarization == 1) return c.polarization != 0;  // vertical only
  if (polarization == 2) return c.polarization == 0;  // horizontal only
  return true;
}

// Same scheme as carriers: type narrows to service_type 1 or 2, scrambling 1 keeps unscrambled and
// 2 keeps scrambled, and both zero passes nothing.
bool service_passes(const ImportServiceEntry& s, const FilterSlot& slot) {
  if (slot.select_all) return true;
  std::uint8_t scrambling = slot.bits0, type = slot.bits1;
  if (type == 2 && s.service_type != 2) return false;
  if (type == 1 && s.service_type != 1) return false;
  if (type == 0 && scrambling == 0) return false;
  if (scrambling == 1) return s.scrambled == 0;  // FTA only
  if (scrambling == 2) return s.scrambled != 0;  // scrambled only
  return true;
}

}  // namespace

// First service of carrier `first` passed in, so that a pass over every satellite stays linear.
void apply_carrier_filter_from(ImportFiles& files, const FilterSlot& slot, std::size_t first, std::size_t count,
                               std::size_t service);

// --- LNB list ---------------------------------------------------------------------

void PrepareImportLnbs(ImportFiles& files, const std::vector<LnbRecord>& open_lnbs, int product_type) {
  // The list is rebuilt from scratch. Entries taken from the open database are flagged copied so
  // that their switch settings go along with them.
  files.lnbs.clear();
  for (const LnbRecord& r : open_lnbs)
    files.lnbs.push_back(ImportLnbEntry{static_cast<std::uint16_t>(r.power ? 1 : 0),
                                        r.high_frequency, r.low_frequency, 1, r.lnb_type, true,
                                        r.switches});
  // Only when the open database has no LNBs.
  if (files.lnbs.empty())
    files.lnbs.push_back(
        ImportLnbEntry{1, 10600, 9750, 1, static_cast<std::uint8_t>(product_type == 2 ? 0 : 3)});
}

std::uint32_t present_lnb_count(const ImportFiles& files) {
  return static_cast<std::uint32_t>(
      std::count_if(files.lnbs.begin(), files.lnbs.end(), [](const ImportLnbEntry& e) { return e.mark != 0; }));
}

bool SetImportLnbCount(ImportFiles& files, int count, Messenger& messages) {
  if (count < 1) return false;
  // 256 or more is refused with a message; below 1 was already refused silently.
  if (static_cast<std::size_t>(count) >= kLnbCountLimit) {
    messages.error("Value should be less than 256");
    return false;
  }
  int present = 0;
  // The first `count` present entries survive in order and the later ones are marked deleted. For
  // example, five present entries with count 3 leaves entries 4 and 5 deleted. Deleted entries
  // stay in the vector.
  for (ImportLnbEntry& e : files.lnbs)
    if (e.mark != 0 && ++present > count) e.mark = 0;  // surplus entries are marked deleted
  // When fewer entries are present than requested, default 5150/5150 entries are appended until
  // the count is reached.
  for (; present < count; ++present)
    files.lnbs.push_back(ImportLnbEntry{1, kWizardLnbFrequency, kWizardLnbFrequency, 1, 1});
  return true;
}

bool CheckLnbFrequency(long value, bool high, int product_type, Messenger& messages) {
  // Product type 2 allows up to 16383 and reports an error. Other products allow up to 12750 and
  // only warn, but still return false.
  if (product_type == 2) {
    if (value >= 3500 && value <= 16383) return true;
    messages.error(high ? "Value should be in the range of ( 3500 - 16383 )"
                        : "Value should be in the range of ( 3500 - 16383 ).");
    return false;
  }
  if (value >= 3500 && value <= 12750) return true;
  messages.warning("Value should be in the range of ( 3500 - 12750 ).");
  return false;
}

bool AddImportLnb(ImportFiles& files, long low, long high, int product_type, Messenger& messages) {
  if (!CheckLnbFrequency(low, false, product_type, messages) ||
      !CheckLnbFrequency(high, true, product_type, messages))
    return false;
  // Field order is power, high, low, mark, type. A user-added LNB gets power 0, type 1 and copied
  // false.
  files.lnbs.push_back(
      ImportLnbEntry{0, static_cast<std::uint16_t>(high), static_cast<std::uint16_t>(low), 1, 1});
  return true;
}

bool EditImportLnb(ImportFiles& files, int present_index, long low, long high, int product_type,
                   Messenger& messages) {
  std::optional<std::size_t> at = present_entry(files, present_index);
  if (!at) return false;
  if (!CheckLnbFrequency(low, false, product_type, messages) ||
      !CheckLnbFrequency(high, true, product_type, messages))
    return false;
  // The entry is replaced whole, so a copied LNB loses its copied flag and switch settings.
  files.lnbs[*at] =
      ImportLnbEntry{0, static_cast<std::uint16_t>(high), static_cast<std::uint16_t>(low), 1, 1};
  return true;
}

bool DeleteImportLnb(ImportFiles& files, int present_index, Messenger& messages) {
  std::optional<std::size_t> at = present_entry(files, present_index);
  if (!at) {
    messages.error("Please Select the Item to Delete");
    return false;
  }
  // Later present entries now have a present index one lower.
  files.lnbs[*at].mark = 0;
  return true;
}

bool CheckLnbStep(const ImportFiles& files, Messenger& messages) {
  if (present_lnb_count(files) > 0) return true;
  messages.error("Please enter minimum one LNB Information to continue");
  return false;
}

// --- Satellites ---------------------------------------------------------------------

bool SetSatelliteLnb(ImportFiles& files, std::size_t satellite, std::uint32_t lnb_number) {
  // lnb_number is 1-based and may not exceed the present LNB count at the time of the call.
  if (satellite >= files.satellites.size() || lnb_number == 0 || lnb_number > present_lnb_count(files))
    return false;
  files.satellites[satellite].lnb_number = static_cast<std::uint16_t>(lnb_number);
  return true;
}

bool SetAllSatellitesLnb(ImportFiles& files, std::uint32_t lnb_number) {
  if (lnb_number == 0 || lnb_number > present_lnb_count(files)) return false;
  for (ImportSatelliteEntry& s : files.satellites) s.lnb_number = static_cast<std::uint16_t>(lnb_number);
  return true;
}

void SelectAllSatellites(ImportFiles& files, bool selected) {
  for (ImportSatelliteEntry& s : files.satellites) s.selected = selected ? 1 : 0;
}

// --- Filters --------------------------------------------------------------------------

void ResetFilterSlots(ImportFiles& files) {
  // Each vector gets one slot per row plus a trailing slot for the "All" row, which is why callers
  // read back() as the All slot.
  files.satellite_slots.assign(files.satellites.size() + 1, FilterSlot{});
  files.carrier_slots.assign(files.carriers.size() + 1, FilterSlot{});
}

void ApplyCarrierFilter(ImportFiles& files, const FilterSlot& slot, std::size_t first, std::size_t count) {
  // The first service of carrier `first` is the sum of the service counts of all earlier carriers.
  apply_carrier_filter_from(files, slot, first, count, first_service_of_carrier(files, first));
}

void apply_carrier_filter_from(ImportFiles& files, const FilterSlot& slot, std::size_t first, std::size_t count,
                               std::size_t service) {
  // The range is clamped to the existing carriers.
  std::size_t end = std::min(files.carriers.size(), first + count);
  for (std::size_t c = first; c < end; ++c) {
    ImportCarrierEntry& carrier = files.carriers[c];
    // n is taken for every carrier, whether it passes or not, so `service` stays aligned with the
    // next carrier's services.
    std::size_t n = carrier_service_count(files, c);
    // Every carrier in range is set from the filter, so a carrier that passes becomes selected
    // again even if it was unselected before.
    carrier.selected = carrier_passes(carrier, slot) ? 1 : 0;
    if (!carrier.selected) {
      if (c < files.carrier_slots.size()) files.carrier_slots[c] = FilterSlot{};
      // The loop is clamped to the service vector so that counts larger than the entries cannot
      // index past it.
      for (std::size_t k = service; k < std::min(service + n, files.services.size()); ++k) files.services[k].selected = 0;
    }
    service += n;
  }
}

std::uint32_t ApplyServiceFilter(ImportFiles& files, const FilterSlot& slot, std::size_t first,
                                 std::size_t count) {
  // The return value counts only the services in this range.
  std::size_t end = std::min(files.services.size(), first + count);
  std::uint32_t selected = 0;
  for (std::size_t s = first; s < end; ++s) {
    files.services[s].selected = service_passes(files.services[s], slot) ? 1 : 0;
    selected += files.services[s].selected;
  }
  return selected;
}

bool ApplySatelliteStep(ImportFiles& files, Messenger& messages) {
  if (selected_satellite_count(files) == 0) {
    messages.error("Please Select any Satellite from the List.");
    return false;
  }
  // A slot vector that does not match the satellite count (for example, when no filter file was
  // read) resets both satellite and carrier slots to zero.
  if (files.satellite_slots.size() != files.satellites.size() + 1) ResetFilterSlots(files);
  const FilterSlot all = files.satellite_slots.back();
  // first and service are running offsets of satellite s's carriers and services. For carrier
  // counts [2,1] and service counts [3,0,4], satellite 1 starts at carrier 2 and service 3.
  std::size_t first = 0, service = 0;
  for (std::size_t s = 0; s < files.satellites.size(); ++s) {
    std::size_t n = satellite_carrier_count(files, s);
    const FilterSlot& own = files.satellite_slots[s];
    // The satellite's own slot takes precedence when any of its fields are set. Unselected
    // satellites leave their carriers as they were.
    if (files.satellites[s].selected && (own.any() || all.any()))
      apply_carrier_filter_from(files, own.any() ? own : all, first, n, service);
    // Offsets advance over all of this satellite's carriers, filtered or not.
    for (std::size_t c = first; c < first + n; ++c) service += carrier_service_count(files, c);
    first += n;
  }
  return true;
}

void ApplyCarrierStep(ImportFiles& files) {
  // Same size guard as the satellite step. A reset here also zeroes the satellite slots.
  if (files.carrier_slots.size() != files.carriers.size() + 1) ResetFilterSlots(files);
  const FilterSlot all = files.carrier_slots.back();
  std::size_t carrier = 0, service = 0;
  for (std::size_t s = 0; s < files.satellites.size(); ++s) {
    std::size_t n = satellite_carrier_count(files, s);
    // The carrier index is also bounded by the carrier vector, in case carrier_counts sum to more
    // carriers than exist.
    for (std::size_t k = 0; k < n && carrier < files.carriers.size(); ++k, ++carrier) {
      std::size_t services = carrier_service_count(files, carrier);
      const FilterSlot& own = files.carrier_slots[carrier];
      // Services under an unselected satellite or carrier keep their current flags; the satellite
      // step has already cleared those under rejected carriers.
      if (files.satellites[s].selected && files.carriers[carrier].selected && (own.any() || all.any()))
        ApplyServiceFilter(files, own.any() ? own : all, service, services);
      service += services;
    }
  }
}

// --- Counting ---------------------------------------------------------------------------

std::uint32_t selected_satellite_count(const ImportFiles& files) {
  return selected_satellites_before(files, files.satellites.size());
}

std::uint32_t selected_satellites_before(const ImportFiles& files, std::size_t n) {
  // n is clamped to the satellite count, so any larger value counts all satellites.
  n = std::min(n, files.satellites.size());
  return static_cast<std::uint32_t>(std::count_if(files.satellites.begin(), files.satellites.begin() + static_cast<std::ptrdiff_t>(n),
                                                  [](const ImportSatelliteEntry& e) { return e.selected != 0; }));
}

std::uint32_t satellite_carrier_count(const ImportFiles& files, std::size_t satellite) {
  // A satellite beyond carrier_counts has no carriers.
  return satellite < files.carrier_counts.size() ? files.carrier_counts[satellite] : 0;
}

std::size_t first_carrier_of_satellite(const ImportFiles& files, std::size_t satellite) {
  // This is a prefix sum. With counts [2,3,1], satellite 2 starts at carrier 5, and a satellite
  // past the end yields the total.
  std::size_t n = std::min(satellite, files.carrier_counts.size());
  return std::accumulate(files.carrier_counts.begin(), files.carrier_counts.begin() + static_cast<std::ptrdiff_t>(n),
                         std::size_t{0});
}

std::uint32_t carrier_service_count(const ImportFiles& files, std::size_t carrier) {
  return carrier < files.service_counts.size() ? files.service_counts[carrier] : 0;
}

std::size_t first_service_of_carrier(const ImportFiles& files, std::size_t carrier) {
  // Same prefix sum over service_counts; a carrier past the end yields the total number of
  // services.
  std::size_t n = std::min(carrier, files.service_counts.size());
  return std::accumulate(files.service_counts.begin(), files.service_counts.begin() + static_cast<std::ptrdiff_t>(n),
                         std::size_t{0});
}

std::uint32_t selected_carriers_in(const ImportFiles& files, std::size_t first, std::size_t count) {
  std::uint32_t n = 0;
  // The range end is clamped to the carrier count.
  for (std::size_t c = first; c < std::min(files.carriers.size(), first + count); ++c) n += files.carriers[c].selected != 0;
  return n;
}

std::uint32_t selected_services_in(const ImportFiles& files, std::size_t first, std::size_t count) {
  std::uint32_t n = 0;
  // The range end is clamped to the service count.
  for (std::size_t s = first; s < std::min(files.services.size(), first + count); ++s) n += files.services[s].selected != 0;
  return n;
}

std::optional<ImportFiles> LoadImportFiles(const std::filesystem::path& folder, Messenger& messages) {
  std::optional<ImportFiles> files = read_import_files(folder);
  // No problem text is requested, so the caller sees only the fixed message.
  if (!files) messages.error(kBinCreationAccessError);
  return files;
}

}  // namespace ostra::exchange
