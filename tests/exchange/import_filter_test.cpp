// The import working files, the filters of the import wizard, and the database an
// import builds.
#include "exchange/import_filter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/file_io.h"
#include "exchange/list_fixtures.h"
#include "sdb/bin_file.h"
#include "support/test_support.h"

namespace ostra::test {
namespace {

using namespace ostra::exchange;

// Four carriers (C band H and V, KU band H and V) with four services each
// (TV free, TV scrambled, radio free, radio scrambled).
ImportFiles filter_fixture() {
  // One satellite with four carriers; carrier_counts and service_counts give the number of entries
  // per parent, in entry order, and the builders read them that way.
  ImportFiles f;
  f.satellites.push_back(ImportSatelliteEntry{1, "Sat", 0, 1, 192.0});
  f.carrier_counts = {4};
  const std::pair<std::uint32_t, std::uint32_t> carriers[] = {{4000, 0}, {4000, 1}, {11000, 0}, {11000, 1}};
  for (auto [frequency, polarization] : carriers) {
    ImportCarrierEntry c;
    // Carriers are numbered 1 to 4 and service ids run 1 to 16, so services[4k] to services[4k+3]
    // belong to carrier k+1; the tests below index services this way.
    c.number = static_cast<std::uint32_t>(f.carriers.size() + 1);
    c.satellite_number = 1;
    c.frequency = frequency;
    c.polarization = polarization;
    c.symbol_rate = 27500;
    c.name = "C" + std::to_string(c.number);
    c.selected = 1;
    f.carriers.push_back(c);
    f.service_counts.push_back(4);
    for (int k = 0; k < 4; ++k) {
      ImportServiceEntry s;
      s.carrier_number = c.number;
      s.name = c.name + "S" + std::to_string(k);
      // For k = 0..3 this gives type 1, 1, 2, 2 and scrambled 0, 1, 0, 1, which is the order TV
      // free, TV scrambled, radio free, radio scrambled.
      s.service_type = k < 2 ? 1 : 2;
      s.scrambled = static_cast<std::uint8_t>(k % 2);
      s.service_id = static_cast<std::uint16_t>(f.services.size() + 1);
      s.selected = 1;
      f.services.push_back(s);
    }
  }
  // The filter slots are set only after every entry exists; the tests then use per-entry slots by
  // index and the last slot as the "All" row.
  ResetFilterSlots(f);
  return f;
}

std::vector<std::uint8_t> carrier_selection(const ImportFiles& f) {
  std::vector<std::uint8_t> out;
  for (const auto& c : f.carriers) out.push_back(c.selected);
  return out;
}

TEST(ImportFiles, EntriesRoundTripThroughTheWorkingFilesInTheirLayouts) {
  // Two default records become one satellite and one carrier with two services; one LNB for
  // product type 1 is added, and the satellite gets a non-empty filter slot so that the flag file
  // has something to show.
  ImportFiles files = parse_sdx({SdxRecord{}, SdxRecord{}});
  PrepareImportLnbs(files, {}, 1);
  ResetFilterSlots(files);
  files.satellite_slots[0] = FilterSlot{2, 1, 0};
  TestSession session;
  ASSERT_TRUE(write_import_files(session.folder(), files));
  std::optional<ImportFiles> back = read_import_files(session.folder());
  ASSERT_TRUE(back);
  // Full equality means every field survives the write and the read.
  EXPECT_EQ(*back, files);

  Bytes sat = *read_file(session.file(kImportSatelliteFile));
  // Each satellite entry takes 40 bytes, checked at fixed offsets below.
  ASSERT_EQ(sat.size(), 40u);
  EXPECT_EQ(load_u16_le(sat, 0), 1);                      // LNB number
  EXPECT_EQ(text_of_field(ByteSpan(sat).subspan(2, 24)), "Astra 1 (19.2E)");
  EXPECT_EQ(sat[27], 1);                                  // selected
  EXPECT_EQ(load_u32_le(sat, 36), 0x40680000u);           // 192.0 as a double, high word
  Bytes counts = *read_file(session.file(kServiceCountFile));
  // The service count is written as the character '2' followed by three zero bytes; the later
  // refusal writes '3' in the same place.
  EXPECT_EQ(counts, (Bytes{'2', 0, 0, 0}));
  Bytes flags = *read_file(session.file(kSatelliteFlagFile));
  // The flag file starts with the three values of the slot set above.
  EXPECT_EQ(flags, (Bytes{2, 1, 0, 0, 0, 0}));
  Bytes lnb = *read_file(session.file(kImportLnbFile));
  // Power, high, low, present mark, LNB type (bit 7: copied), then the switch settings.
  EXPECT_EQ(lnb, (Bytes{1, 0, 0x68, 0x29, 0x16, 0x26, 1, 3, 0, 4, 16, 2, 0, 2, 0, 0}));

  // Counts that do not add up to the entries are refused.
  ASSERT_TRUE(write_file(session.file(kServiceCountFile), Bytes{'3', 0, 0, 0}));
  std::string problem;
  // Passing a string asks for the reason, which must be filled when the read is refused.
  EXPECT_FALSE(read_import_files(session.folder(), &problem));
  EXPECT_FALSE(problem.empty());
}

// Reading the cases, the slot's first field picks the polarization (1 vertical, 2 horizontal, 3
// both), the second the band (1 C, 2 KU, 3 both) and the third selects all; a zero field leaves
// that criterion open, but all three zero selects nothing.
TEST(ImportFilter, CarrierFilterByBandAndPolarisation) {
  struct Case {
    const char* what;
    FilterSlot slot;
    std::vector<std::uint8_t> selected;  // C/H, C/V, KU/H, KU/V
  } cases[] = {
      {"select all", {0, 0, 1}, {1, 1, 1, 1}},
      {"KU band only", {0, 2, 0}, {0, 0, 1, 1}},
      {"C band only", {0, 1, 0}, {1, 1, 0, 0}},
      {"both bands, no polarisation", {0, 3, 0}, {1, 1, 1, 1}},
      {"nothing ticked", {0, 0, 0}, {0, 0, 0, 0}},
      {"vertical only", {1, 0, 0}, {0, 1, 0, 1}},
      {"horizontal and KU", {2, 2, 0}, {0, 0, 1, 0}},
      {"both polarisations, C", {3, 1, 0}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    ImportFiles f = filter_fixture();
    // Carrier 3 (KU/H) gets its own filter so the test can see it cleared when the carrier is
    // dropped.
    f.carrier_slots[2] = FilterSlot{1, 1, 0};
    // The filter covers carriers 0 to 3, the whole fixture.
    ApplyCarrierFilter(f, c.slot, 0, 4);
    EXPECT_EQ(carrier_selection(f), c.selected) << c.what;
    // A carrier left out takes its services and its service filter with it.
    EXPECT_EQ(f.services[8].selected, c.selected[2]) << c.what;
    EXPECT_EQ(f.carrier_slots[2].any(), c.selected[2] == 1) << c.what;
  }
}

// Here the first field picks scrambling (1 free, 2 scrambled), the second the type (1 TV, 2 radio)
// and the third selects all; the return value counts the services left selected in the run.
TEST(ImportFilter, ServiceFilterByTypeAndScrambling) {
  struct Case {
    const char* what;
    FilterSlot slot;
    std::uint32_t selected;
    std::vector<std::uint8_t> first_carrier;  // TV free, TV scrambled, radio free, radio scrambled
  } cases[] = {
      {"select all", {0, 0, 1}, 4, {1, 1, 1, 1}},
      {"radio and FTA", {1, 2, 0}, 1, {0, 0, 1, 0}},
      {"TV only", {0, 1, 0}, 2, {1, 1, 0, 0}},
      {"FTA only", {1, 0, 0}, 2, {1, 0, 1, 0}},
      {"scrambled only", {2, 0, 0}, 2, {0, 1, 0, 1}},
      {"nothing ticked", {0, 0, 0}, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ImportFiles f = filter_fixture();
    // The run 0..4 covers only carrier 1's services.
    EXPECT_EQ(ApplyServiceFilter(f, c.slot, 0, 4), c.selected) << c.what;
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(f.services[i].selected);
    EXPECT_EQ(got, c.first_carrier) << c.what;
    // services[4] belongs to carrier 2, so it proves that the filter stays inside its run.
    EXPECT_EQ(f.services[4].selected, 1) << c.what;  // outside the run
  }
}

TEST(ImportFilter, WizardStepsUseOwnSlotBeforeTheAllRow) {
  ImportFiles f = filter_fixture();
  RecordingMessageSink sink;
  Messenger messages(sink);
  // With no satellite selected, the step is refused and shows one message.
  SelectAllSatellites(f, false);
  EXPECT_FALSE(ApplySatelliteStep(f, messages));
  EXPECT_EQ(sink.texts(), std::vector<std::string>{"Please Select any Satellite from the List."});

  SelectAllSatellites(f, true);
  f.satellite_slots.back() = FilterSlot{0, 2, 0};  // "All Satellites": KU only
  ASSERT_TRUE(ApplySatelliteStep(f, messages));
  EXPECT_EQ(carrier_selection(f), (std::vector<std::uint8_t>{0, 0, 1, 1}));
  // The satellite's own slot takes over from the All row, so KU-only gives way to vertical-only:
  // C/V and KU/V.
  f.satellite_slots[0] = FilterSlot{1, 0, 0};  // the satellite's own: vertical only
  ASSERT_TRUE(ApplySatelliteStep(f, messages));
  EXPECT_EQ(carrier_selection(f), (std::vector<std::uint8_t>{0, 1, 0, 1}));

  // The All Carriers row applies to carriers without a slot of their own; carrier 4's own
  // select-all keeps all four of its services.
  f.carrier_slots.back() = FilterSlot{0, 1, 0};  // "All Carriers": TV
  f.carrier_slots[3] = FilterSlot{0, 0, 1};      // the last carrier keeps everything
  ApplyCarrierStep(f);
  // Services 4..7 are carrier 2 (C/V): two TV services pass. Services 0..3 are carrier 1, which
  // the satellite step left out, so none stay.
  EXPECT_EQ(selected_services_in(f, 4, 4), 2u);
  EXPECT_EQ(selected_services_in(f, 12, 4), 4u);
  EXPECT_EQ(selected_services_in(f, 0, 4), 0u);  // its carrier is not selected
}

TEST(ImportLnbs, ListPreparationAndTheWizardDialogs) {
  ImportFiles f;
  PrepareImportLnbs(f, {}, 1);
  // With no open LNBs, one default entry is made; product types 1 and 2 give it different values
  // in its last field.
  EXPECT_EQ(f.lnbs, (std::vector<ImportLnbEntry>{{1, 10600, 9750, 1, 3}}));
  PrepareImportLnbs(f, {}, 2);
  EXPECT_EQ(f.lnbs, (std::vector<ImportLnbEntry>{{1, 10600, 9750, 1, 0}}));
  LnbRecord open;
  open.low_frequency = 5150;
  open.high_frequency = 5750;
  open.lnb_type = 1;
  open.power = true;
  open.switches = SwitchSettings{1, 2, 3, 0, 1, 0, 255, 255};
  // Each open LNB becomes one entry carrying its frequencies, type, power and switch settings.
  PrepareImportLnbs(f, {open, open}, 1);
  EXPECT_EQ(f.lnbs, (std::vector<ImportLnbEntry>{{1, 5750, 5150, 1, 1, true, open.switches},
                                                 {1, 5750, 5150, 1, 1, true, open.switches}}));

  RecordingMessageSink sink;
  Messenger messages(sink);
  ImportFiles w;
  // A count of 0 is refused without a message, while 256 is refused with the first message in the
  // list checked below.
  EXPECT_FALSE(SetImportLnbCount(w, 0, messages));
  EXPECT_FALSE(SetImportLnbCount(w, 256, messages));
  ASSERT_TRUE(SetImportLnbCount(w, 3, messages));
  EXPECT_EQ(present_lnb_count(w), 3u);
  ASSERT_TRUE(SetImportLnbCount(w, 1, messages));
  EXPECT_EQ(w.lnbs.size(), 3u);  // entries are never removed, only marked
  EXPECT_EQ(present_lnb_count(w), 1u);
  // Index -1 means nothing is selected, so the delete is refused with a message.
  EXPECT_FALSE(DeleteImportLnb(w, -1, messages));
  // With the last argument 1, frequencies outside 3500 to 12750 are refused; with 2, the same
  // 16000 is accepted.
  EXPECT_FALSE(AddImportLnb(w, 3000, 10600, 1, messages));
  EXPECT_FALSE(AddImportLnb(w, 9750, 16000, 1, messages));
  EXPECT_TRUE(AddImportLnb(w, 9750, 16000, 2, messages));
  EXPECT_EQ(w.lnbs.back(), (ImportLnbEntry{0, 16000, 9750, 1, 1}));
  EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Value should be less than 256", "Please Select the Item to Delete",
                                                     "Value should be in the range of ( 3500 - 12750 ).",
                                                     "Value should be in the range of ( 3500 - 12750 )."}));
  // Message index 2 is the first range complaint, shown as a warning.
  EXPECT_EQ(sink.messages[2].icon, MessageIcon::Warning);
  EXPECT_TRUE(DeleteImportLnb(w, 0, messages));
  // w has no satellites, so there is nothing to attach an LNB to.
  EXPECT_FALSE(SetSatelliteLnb(w, 0, 1));  // no satellites
}

// a and c share frequency 011000 and b has its own, so storage groups a with c.
TEST(ImportBin, NonFilterImportGivesOneLnbAndTheListsChannelOrder) {
  SdxRecord a, b, c;
  a.frequency = "011000";
  a.name = "a";
  b.frequency = "011100";
  b.name = "b";
  c = a;
  c.name = "c";
  ImportFiles files = parse_sdx({a, b, c});
  PrepareImportLnbs(files, {}, 1);
  std::string problem;
  std::optional<Database> db = build_import_database(files, &problem);
  ASSERT_TRUE(db) << problem;
  EXPECT_TRUE(check_database(*db, 8).empty());
  ASSERT_EQ(db->lnbs.size(), 1u);
  EXPECT_EQ(db->lnbs[0].low_frequency, 9750);
  EXPECT_EQ(db->lnbs[0].high_frequency, 10600);
  EXPECT_EQ(db->lnbs[0].lnb_type, 3);
  ASSERT_EQ(db->satellites.size(), 1u);
  EXPECT_EQ(db->satellites[0].lnb_index, 0);
  EXPECT_EQ(db->satellites[0].angle, 192);
  // Stored a, c, b (grouped by transponder); the channel order is the list's a, b, c.
  ASSERT_EQ(db->services.size(), 3u);
  EXPECT_EQ(db->services[1].name.text(), "c");
  // osl lists the stored index for each channel position: the list's a, b, c are stored at 0, 2,
  // 1.
  EXPECT_EQ(db->osl, (std::vector<std::uint16_t>{0, 2, 1}));
  const ServiceRecord& s = db->services[0];
  EXPECT_EQ(s.program_number, 1);
  // All five flags and both unchanged markers are set on an imported service.
  EXPECT_EQ(s.flag_a + s.flag_b + s.flag_c + s.flag_e + s.flag_f, 5);
  EXPECT_EQ(s.preference, 0);
  EXPECT_EQ(s.name_unchanged + s.pids_unchanged, 2);
  EXPECT_EQ(db->carriers[0].skew_code, 90);
}

TEST(ImportBin, EveryOpenLnbSurvivesWithItsTypePowerAndSwitchSettings) {
  // Type 0 ("C Band", "Universal 1" for product type 2) is a type like the others.
  std::vector<LnbRecord> open;
  // Type 0 is listed twice, giving two identical entries, so the delete below also checks that
  // only one copy goes.
  for (std::uint8_t type : std::vector<std::uint8_t>{0, 1, 2, 3, 0}) {
    LnbRecord r;
    // Offsetting the low frequency by type keeps the other entries apart.
    r.low_frequency = static_cast<std::uint16_t>(5150 + type);
    r.high_frequency = 5750;
    r.lnb_type = type;
    r.power = type % 2 == 0;
    r.present = true;
    const std::uint8_t t = type;
    r.switches = SwitchSettings{
        t, t, static_cast<std::uint8_t>(15 - t), 1, 2, static_cast<std::uint8_t>(t % 3), 255, 255};
    open.push_back(r);
  }
  TestSession session;
  ImportFiles files = parse_sdx({SdxRecord{}});
  PrepareImportLnbs(files, open, 1);
  // Through the working file, as the wizard and the tool pass it on.
  ASSERT_TRUE(write_import_files(session.folder(), files));
  std::optional<ImportFiles> back = read_import_files(session.folder());
  ASSERT_TRUE(back);
  std::optional<Database> db = build_import_database(*back, nullptr);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->lnbs, open);

  // Deleting one in the wizard still removes exactly that one.
  RecordingMessageSink sink;
  Messenger messages(sink);
  // Deleting index 0 removes the first type-0 LNB, leaving open[1] to open[4] in order.
  ASSERT_TRUE(DeleteImportLnb(*back, 0, messages));
  db = build_import_database(*back, nullptr);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->lnbs, std::vector<LnbRecord>(open.begin() + 1, open.end()));
}

TEST(ImportBin, SelectionDecidesWhatIsWrittenAndCountsStayConsistent) {
  ImportFiles f = filter_fixture();
  // Satellite 2 is selected but its only carrier (carrier 3) is not, and satellite 3 is
  // unselected, so its selected carrier 4 must go too; carrier_counts {2, 1, 1} keep the parent
  // counts in step with the entries.
  f.satellites.push_back(ImportSatelliteEntry{1, "Empty", 1, 1, 130.0});
  f.satellites.push_back(ImportSatelliteEntry{1, "Dropped", 0, 0, 0.0});
  f.carrier_counts = {2, 1, 1};
  f.carriers[2].satellite_number = 2;
  f.carriers[2].selected = 0;
  f.carriers[3].satellite_number = 3;  // selected, but its satellite is not
  f.services[1].selected = 0;
  PrepareImportLnbs(f, {}, 1);
  std::optional<Database> db = build_import_database(f, nullptr);
  ASSERT_TRUE(db);
  EXPECT_TRUE(check_database(*db, 8).empty());
  ASSERT_EQ(db->satellites.size(), 2u);
  EXPECT_EQ(db->satellites[1].name.text(), "Empty");
  EXPECT_EQ(db->satellites[1].carrier_count, 0);
  EXPECT_EQ(db->satellites[1].east_west, 1);
  EXPECT_EQ(db->carriers.size(), 2u);
  // Satellite 1's two carriers hold 8 services, minus the deselected services[1], which gives 7.
  EXPECT_EQ(db->services.size(), 7u);
}

TEST(ImportBin, SelectionsBeyondTheDatabaseLimitsAreRefused) {
  ImportFiles f;
  f.lnbs.push_back(ImportLnbEntry{});
  f.satellites.push_back(ImportSatelliteEntry{1, "Big", 0, 1, 0});
  f.carrier_counts = {300};
  for (std::uint32_t c = 1; c <= 300; ++c) {
    ImportCarrierEntry car;
    car.satellite_number = 1;
    car.selected = 1;
    f.carriers.push_back(car);
    // 136 carriers of 219 and 164 of 218 give 29784 + 35752 = 65536 services, one over the limit.
    std::uint32_t n = c <= 136 ? 219 : 218;  // 65 536 services in all
    f.service_counts.push_back(n);
    ImportServiceEntry svc;
    svc.carrier_number = c;
    svc.selected = 1;
    f.services.insert(f.services.end(), n, svc);
  }
  ASSERT_EQ(f.services.size(), 65536u);
  std::string problem;
  EXPECT_FALSE(build_import_database(f, &problem));
  EXPECT_EQ(problem, "The import gives 65536 services, but a database holds at most 65535.");
  // Deselecting one service gives 65535, which is accepted.
  f.services.back().selected = 0;  // in filter mode the user can choose fewer
  EXPECT_TRUE(build_import_database(f, &problem));
}

TEST(ImportBin, BuildImportBinWritesAFileTheEditorOpens) {
  TestSession session;
  ImportFiles files = parse_sdx({SdxRecord{}});
  PrepareImportLnbs(files, {}, 1);
  ASSERT_TRUE(write_import_files(session.folder(), files));
  std::optional<std::filesystem::path> bin = BuildImportBin(*session.context, session.folder());
  ASSERT_TRUE(bin);
  // The built file always gets the same fixed name.
  EXPECT_EQ(bin->filename(), "TempSDXBIN.bin");
  sdb::OpenOptions open;
  open.convert_from_old = false;
  ASSERT_TRUE(sdb::OpenBinFile(*session.context, *bin, open));
  EXPECT_EQ(session.context->store.service_count(), 1u);

  // Without the carrier working file the build fails, and the message reaches the session's sink.
  remove_file_quietly(session.file(kImportCarrierFile));
  EXPECT_FALSE(BuildImportBin(*session.context, session.folder()));
  EXPECT_EQ(session.sink.texts().back(), "Import BIN Creation File Access Error!!!");
}

// Runs the ostra tool in folder; its standard output, and the exit status.
int run_ostra(const std::filesystem::path& folder, const std::string& arguments,
              std::string* out = nullptr) {
  // The cd makes relative paths such as out.bin land in folder; stderr is discarded and only
  // stdout is captured.
  std::string command =
      "cd '" + folder.string() + "' && '" OSTRA_CLI_PATH "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  // Reads until end of file, so the child is never left blocked on a full pipe.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    if (out) out->append(buffer, n);
  // pclose returns the child's wait status, decoded the same way as std::system's.
  int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ImportSamples, ProductTypeTwoGivesOneUniversalOneLnbThatPassesTheCheck) {
  if (!std::filesystem::exists(OSTRA_CLI_PATH)) GTEST_SKIP() << "ostra is not built";
  const char* lists[] = {"sdx/channel-list-sample.sdx", "sdx/silva_schneider.sdx",
                         "sdx/telefunken105.sdx", "lyngsat-dat/nokia.dat"};
  TestSession session;
  const std::filesystem::path dir = session.scratch->path();
  for (const char* list : lists) {
    const std::filesystem::path path = std::filesystem::path(OSTRA_SAMPLES_DIR) / list;
    if (!std::filesystem::exists(path)) OSTRA_SAMPLES_MISSING(path);
    ASSERT_EQ(run_ostra(dir, "import '" + path.string() + "' -o out.bin --product-type 2"), 0)
        << list;
    EXPECT_EQ(run_ostra(dir, "check out.bin --product-type 2"), 0) << list;
    std::string dump;
    ASSERT_EQ(run_ostra(dir, "dump --json out.bin --product-type 2", &dump), 0) << list;
    // nlohmann::json::parse throws on text that is not JSON, which fails the test.
    nlohmann::json db = nlohmann::json::parse(dump);
    ASSERT_EQ(db["lnbs"].size(), 1u) << list;
    EXPECT_EQ(db["lnbs"][0]["lnb_type_text"], "Universal 1") << list;
  }
}

}  // namespace
}  // namespace ostra::test
