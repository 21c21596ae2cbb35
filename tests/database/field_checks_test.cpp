/*
 * Drives the dialog field checks with table cases: each case creates a new recorder, runs one
 * check, and compares the ok flag, the field that gets focus and the last message shown. An empty
 * expected message marks an accepted case, so ok is derived from the message rather than stored
 * beside it. Besides pass or fail, the tests cover turning accepted text into stored numbers
 * (angles, PIDs, default values), the keystroke filters for angle and PID entry, and the yes/no
 * questions that decide whether invalid PIDs are replaced or the update is abandoned. Scripted
 * answers have to be queued before the call that asks.
 */
#include "database/field_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "database/editing_fixture.h"

namespace ostra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Pairs a recording sink with a messenger bound to it; the sink is declared first so it is
// constructed before messages takes a reference to it.
struct Recorder {
  RecordingMessageSink sink;
  Messenger messages{sink};
  // Gives the text of the latest message, or an empty string when nothing was shown, so accepted
  // cases can compare against an empty expected message.
  std::string text() const { return sink.messages.empty() ? "" : sink.messages.back().text; }
};

// The product type selects the allowed frequency range, and focus is the field the dialog returns
// to after a failure.
struct LnbCase {
  int product_type;
  const char* low;
  const char* high;
  const char* message;  // empty: accepted
  DialogField focus;
};

TEST(LnbCheck, FrequencyRangesAndOrder) {
  // For product type 1 both frequencies must lie within 3500-12750, and an empty entry counts as
  // invalid; type 2 accepts 16383 but not 16384. A low frequency above the high one gets its own
  // two-line text and focuses the low field.
  for (const LnbCase& c : {
           LnbCase{1, "9750", "9750", "", DialogField::None},  // equal is accepted
           LnbCase{1, "3500", "12750", "", DialogField::None},
           LnbCase{1, "12751", "12751", "Invalid Frequency", DialogField::LowFrequency},
           LnbCase{1, "3499", "9750", "Invalid Frequency", DialogField::LowFrequency},
           LnbCase{1, "", "9750", "Invalid Frequency", DialogField::LowFrequency},
           LnbCase{2, "16383", "16383", "", DialogField::None},
           LnbCase{2, "9750", "16384", "Invalid Frequency", DialogField::HighFrequency},
           LnbCase{3, "10600", "9750",
                   "Invalid Frequency.\nLow frequency greater than High frequency.",
                   DialogField::LowFrequency},
       }) {
    Recorder r;
    CheckResult result = CheckLnbFields({c.low, c.high}, c.product_type, r.messages);
    // ok must be true exactly when no message is expected; the low/high pair is streamed so that a
    // failing assertion names its case.
    EXPECT_EQ(result.ok, *c.message == '\0') << c.low << "/" << c.high;
    EXPECT_EQ(result.focus, c.focus) << c.low << "/" << c.high;
    EXPECT_EQ(r.text(), c.message);
  }
  // The same swapped pair checked for the default-values dialog yields a shorter single-line text,
  // so the wording depends on the source passed in.
  Recorder r;
  CheckLnbFields({"10600", "9750"}, 1, r.messages, LnbCheckSource::DefaultValuesDialog);
  EXPECT_EQ(r.text(), "Low frequency greater than high frequency.");
}

// A preset is picked by product type and preset number and fills both frequencies and the 22 kHz
// tone flag; the same preset number gives different values under different product types.
TEST(LnbTypePresets, FillBothFrequenciesPerProductType) {
  EXPECT_EQ(ApplyLnbTypePreset(1, 0).low_frequency, 5150);
  EXPECT_EQ(ApplyLnbTypePreset(3, 2).high_frequency, 10700);
  EXPECT_EQ(ApplyLnbTypePreset(2, 2).high_frequency, 10750);
  EXPECT_TRUE(ApplyLnbTypePreset(2, 0).tone_22k_enabled);
  EXPECT_FALSE(ApplyLnbTypePreset(2, 3).tone_22k_enabled);
  EXPECT_EQ(ApplyLnbTypePreset(2, 3).low_frequency, 5150);

  // complete_lnb_switches rewrites the switch set from the chosen option, so several fields
  // change, not only one, as the expected tuple shows.
  LnbRecord lnb;
  lnb.switches = SwitchSettings{3, 2, 5, 1, 2, 1, 0, 0};
  complete_lnb_switches(lnb, 1);  // DiSEqC 1.0 "3"
  EXPECT_EQ(lnb.switches, (SwitchSettings{0, 2, 16, 0, 0, 2, 0, 0}));
}

// The fields hold name, position and angle text in that order.
struct SatelliteCase {
  SatelliteFields fields;
  const char* message;
  DialogField focus;
};

TEST(SatelliteCheck, FieldsInTheDialogsOrder) {
  // Checks run name, then position, then angle: the empty-name case also carries an invalid
  // position and angle, yet only the name is reported. An empty position is accepted, the position
  // may be at most 64, and an angle must parse as a single decimal number within 0-360, with
  // leading zeros allowed.
  for (const SatelliteCase& c : {
           SatelliteCase{{"Astra", "64", "360"}, "", DialogField::None},
           SatelliteCase{{"Astra", "", "019.2"}, "", DialogField::None},
           SatelliteCase{
               {"", "70", "1.2.3"}, "Satellite Name should be entered", DialogField::SatelliteName},
           SatelliteCase{{"Astra", "65", "1.2.3"},
                         "Satellite Position should be less then 64.",
                         DialogField::SatellitePosition},
           SatelliteCase{{"Astra", "1", "1.2.3"},
                         "Invalid format of satellite angle",
                         DialogField::SatelliteAngle},
           SatelliteCase{{"Astra", "1", "361"},
                         "Satellite angle should be 0 - 360.",
                         DialogField::SatelliteAngle},
       }) {
    Recorder r;
    CheckResult result = CheckSatelliteFields(c.fields, r.messages);
    EXPECT_EQ(result.ok, *c.message == '\0') << c.message;
    EXPECT_EQ(result.focus, c.focus);
    EXPECT_EQ(r.text(), c.message);
  }
  // A malformed angle asks the dialog to select the field's text as well as focus it, and the
  // message carries a warning icon.
  Recorder r;
  EXPECT_TRUE(CheckSatelliteFields({"Astra", "1", "1.2.3"}, r.messages).select_field);
  EXPECT_EQ(r.sink.messages.back().icon, MessageIcon::Warning);
}

TEST(SatelliteAngle, StoredTruncatedWithWarningForZero) {
  Recorder r;
  // Angles are kept in tenths of a degree with extra digits cut off: 19.27 becomes 192, not 193,
  // and 360 becomes 3600.
  EXPECT_EQ(StoreSatelliteAngle("19.27", r.messages), 192);
  EXPECT_EQ(StoreSatelliteAngle("360", r.messages), 3600);
  EXPECT_THAT(r.sink.texts(), IsEmpty());
  // Zero still returns 0 but shows a message, so the check follows the conversion rather than
  // refusing the value.
  EXPECT_EQ(StoreSatelliteAngle("0", r.messages), 0);
  EXPECT_THAT(r.sink.texts(), ElementsAre("Invalid satellite angle."));
  // The x in 19x.2 is removed and the decimal point is kept.
  EXPECT_EQ(FilterAngleEntry("19x.2"), "19.2");
  EXPECT_EQ(FilterAngleEntry("a1b"), "1b");  // only the first one at a time, as typed
}

// A carrier needs a name, a frequency within 1000-15000 and a symbol rate within 1000-45000. The
// name is checked first, so the all-empty case reports only the name, and the 15001 case reports
// the frequency before its zero symbol rate.
TEST(CarrierCheck, NameFrequencyAndSymbolRate) {
  struct Case {
    CarrierFields fields;
    const char* message;
  };
  for (const Case& c :
       {Case{{"TP", "1000", "45000"}, ""}, Case{{"", "0", "0"}, "Carrier should be entered"},
        Case{{"TP", "15001", "0"}, "Carrier frequency should be in the range of 1000-15000."},
        Case{{"TP", "11778", "999"},
             "Carrier symbol rate should be in the range of 1000-45000."}}) {
    Recorder r;
    EXPECT_EQ(CheckCarrierFields(c.fields, r.messages).ok, *c.message == '\0');
    EXPECT_EQ(r.text(), c.message);
  }
}

TEST(ServiceCheck, ProgramNumberUniqueWithinTheCarrierOnly) {
  Database db = make_database(1, 1, 2, 2);  // program numbers 1000-1003
  EditingSession e(db);
  Recorder r;
  // Fields are name, program number, service type, and video, audio and PCR PID text; 1001 is the
  // program number of service 1 on carrier 0.
  ServiceFields f{"News", "1001", 1, "100", "200", ""};
  // The optional index names the service under edit, which the duplicate search skips; given 0
  // instead, service 1 still holds 1001 and the number is refused.
  EXPECT_TRUE(CheckServiceFields(f, e.store(), 0, 1u, r.messages));   // against itself
  EXPECT_FALSE(CheckServiceFields(f, e.store(), 0, 0u, r.messages));  // same carrier
  EXPECT_EQ(r.text(), "Service Program No already exist.");
  // With no service under edit, the number is searched among carrier 1's services, which hold 1002
  // and 1003.
  EXPECT_TRUE(CheckServiceFields(f, e.store(), 1, std::nullopt, r.messages));  // other carrier
  // An empty name is reported before the program number is looked at, and focus goes to the name
  // field.
  EXPECT_EQ(CheckServiceFields({"", "1", 1, "", "", ""}, e.store(), 0, 0u, r.messages).focus,
            DialogField::ServiceName);
}

// Type 1 is asked about its video PID and type 2 about its audio PID; answers are replayed in
// order, and expected is empty when the user abandons the update.
struct PidCase {
  std::uint8_t type;
  NumberView view;
  const char* video;
  const char* audio;
  const char* pcr;
  std::vector<MessageAnswer> answers;
  std::optional<ServicePids> expected;
  std::vector<std::string> questions;
};

TEST(ServicePids, InvalidPidsAskAndNoAbandonsTheUpdate) {
  const std::string video_q = "Invalid Video PID.\nDo you want to update default value ?";
  const std::string audio_q = "Invalid Audio PID.\nDo you want to update default PID ?";
  for (const PidCase& c : {
           // In these cases each read asks at most one question, about the PID of the service's
           // own type, while empty or zero entries of the other PIDs become kPidNone without a
           // question. Yes replaces the invalid entry with kPidNone and keeps the rest; No returns
           // no PIDs at all. In hexadecimal view the text is read as hex, so 1A0 becomes 0x1A0.
           PidCase{1, NumberView::Decimal, "17", "18", "19", {}, ServicePids{17, 18, 19}, {}},
           PidCase{1,
                   NumberView::Decimal,
                   "7",
                   "18",
                   "",
                   {MessageAnswer::Yes},
                   ServicePids{kPidNone, 18, kPidNone},
                   {video_q}},
           PidCase{
               1, NumberView::Decimal, "7", "18", "", {MessageAnswer::No}, std::nullopt, {video_q}},
           PidCase{1,
                   NumberView::Hexadecimal,
                   "A0",
                   "1A0",
                   "0",
                   {MessageAnswer::Yes},
                   ServicePids{kPidNone, 0x1A0, kPidNone},
                   {video_q}},
           PidCase{1,
                   NumberView::Hexadecimal,
                   "1A0",
                   "FF",
                   "20",
                   {},
                   ServicePids{0x1A0, 0xFF, 0x20},
                   {}},
           PidCase{2,
                   NumberView::Decimal,
                   "",
                   "0",
                   "",
                   {MessageAnswer::Yes},
                   ServicePids{kPidNone, kPidNone, kPidNone},
                   {audio_q}},
           PidCase{
               2, NumberView::Decimal, "", "", "", {MessageAnswer::No}, std::nullopt, {audio_q}},
           PidCase{1,
                   NumberView::Decimal,
                   "9000",
                   "100",
                   "",
                   {MessageAnswer::Yes},
                   ServicePids{kPidNone, 100, kPidNone},
                   {video_q}},
       }) {
    Recorder r;
    // Answers are queued before the read because the questions are asked during the call.
    for (MessageAnswer a : c.answers) r.sink.script_answer(a);
    ServiceFields f{"S", "1", c.type, c.video, c.audio, c.pcr};
    EXPECT_EQ(ReadServicePids(f, c.view, r.messages), c.expected) << c.video << "/" << c.audio;
    EXPECT_EQ(r.sink.texts(), c.questions) << c.video << "/" << c.audio;
  }
}

TEST(PidEntryFilter, PutsBackTheLastGoodText) {
  // The entry state remembers the text that was present when focus arrived, and that text is used
  // to restore an emptied field.
  PidEntryState state;
  PidFocusGained("1F", state);
  // A keystroke that leaves valid hex text is kept; adding x rejects the whole edit and puts back
  // the last good text, 1F0.
  EXPECT_EQ(FilterPidEntry("1F0", state), "1F0");
  EXPECT_EQ(FilterPidEntry("1F0x", state), "1F0");
  // Lowercase hex stays as typed in this default mode.
  EXPECT_EQ(FilterPidEntry("1f", state), "1f");
  // Leaving the field empty restores the text it had on focus; any other text stays as it is.
  EXPECT_EQ(PidFocusLost("", state), "1F");
  EXPECT_EQ(PidFocusLost("2", state), "2");

  PidEntryState decimal;
  // The default-values modes filter by the view's base: decimal rejects letters, while hexadecimal
  // uppercases accepted input and rejects g.
  EXPECT_EQ(FilterPidEntry("12", decimal, PidEntryMode::DefaultsDecimal), "12");
  EXPECT_EQ(FilterPidEntry("12a", decimal, PidEntryMode::DefaultsDecimal), "12");
  PidEntryState hex;
  EXPECT_EQ(FilterPidEntry("1fa", hex, PidEntryMode::DefaultsHexadecimal), "1FA");
  EXPECT_EQ(FilterPidEntry("1fg", hex, PidEntryMode::DefaultsHexadecimal), "1FA");
}

TEST(DefaultValuesCheck, FirstFailureStopsAndNothingIsCopied) {
  struct Case {
    std::function<void(DefaultValueFields&)> change;
    const char* message;
    DialogField focus;
  };
  // Each case breaks one field of otherwise valid factory defaults, tying that field to its
  // message and focus.
  const Case cases[] = {
      {[](DefaultValueFields& f) { f.frequencies.low_frequency = "99999"; }, "Invalid Frequency",
       DialogField::LowFrequency},
      {[](DefaultValueFields& f) { f.position = "65"; },
       "Satellite Position should be less then 64.", DialogField::SatellitePosition},
      {[](DefaultValueFields& f) { f.angle = "360.5"; }, "Satellite angle should be 0 - 360.",
       DialogField::SatelliteAngle},
      {[](DefaultValueFields& f) { f.frequency = "999"; },
       "Carrier frequency should be in the range of 1000-15000.", DialogField::CarrierFrequency},
      {[](DefaultValueFields& f) { f.symbol_rate = "45001"; },
       "Carrier symbol rate should be in the range of 2000-45000.", DialogField::SymbolRate},
      {[](DefaultValueFields& f) { f.skew_magnitude = "91"; },
       "Skew value in the range of -90 to +90.", DialogField::SkewMagnitude},
  };
  for (const Case& c : cases) {
    Recorder r;
    DefaultValues defaults = factory_defaults(1);
    DefaultValueFields f = default_value_fields(defaults, NumberView::Decimal);
    f.video_pid = "7";  // would ask, but the earlier failure comes first
    c.change(f);
    CheckResult result = CheckDefaultValues(f, 1, NumberView::Decimal, r.messages, defaults);
    EXPECT_FALSE(result.ok) << c.message;
    EXPECT_EQ(result.focus, c.focus);
    // A single message shows that no PID question followed the failure.
    EXPECT_THAT(r.sink.texts(), ElementsAre(c.message));
    // In each case the defaults passed in still equal the factory values after the failed check.
    EXPECT_EQ(defaults, factory_defaults(1));
  }
}

TEST(DefaultValuesCheck, ConfirmedValuesReplaceTheDefaultsAtOnce) {
  Recorder r;
  r.sink.script_answer(MessageAnswer::No);   // video PID "7": No stores 0
  r.sink.script_answer(MessageAnswer::Yes);  // audio PID empty: Yes stores 8192
  DefaultValues defaults = factory_defaults(2);
  DefaultValueFields f = default_value_fields(defaults, NumberView::Decimal);
  f.lnb_type = 1;
  f.frequencies = {"9750", "10700"};
  f.angle = "19.2";
  f.position = "64";
  f.frequency = "11778";
  f.symbol_rate = "1000";
  f.skew_sign = 0;
  f.skew_magnitude = "15";
  f.video_pid = "7";
  f.audio_pid = "";
  f.pcr_pid = "0";
  f.favourite_groups = 0x9;
  // The result converts to true once every field passes and both PID questions have been answered.
  ASSERT_TRUE(CheckDefaultValues(f, 2, NumberView::Decimal, r.messages, defaults));
  // The video question comes before the audio one, and their wording differs from the questions in
  // the service dialog.
  EXPECT_THAT(r.sink.texts(),
              ElementsAre("Invalid Video PID.\nDo you want to update default value?",
                          "Invalid Audio PID.\nDo you want to update?"));
  EXPECT_EQ(defaults.lnb.high_frequency, 10700);
  // The angle text 19.2 is stored in tenths as 192.
  EXPECT_EQ(defaults.satellite.angle, 192);
  EXPECT_EQ(defaults.satellite.position, 64);
  EXPECT_EQ(defaults.carrier.frequency, 11778u);
  // The skew code is derived from sign 0 and magnitude 15; reopening the dialog turns it back into
  // those two fields.
  EXPECT_EQ(defaults.carrier.skew_code, 75);
  EXPECT_EQ(defaults.service.video_pid, 0u);
  EXPECT_EQ(defaults.service.audio_pid, kPidNone);
  EXPECT_EQ(defaults.service.pcr_pid, kPidNone);
  EXPECT_EQ(defaults.service.flag_e, 0);
  EXPECT_EQ(defaults.service.pids_unchanged, 0);
  // Reopening the dialog shows what was confirmed.
  DefaultValueFields again = default_value_fields(defaults, NumberView::Decimal);
  EXPECT_EQ(again.skew_sign, 0u);
  EXPECT_EQ(again.skew_magnitude, "15");
  // The reopened angle is shown with three integer digits and one decimal place.
  EXPECT_EQ(again.angle, "019.2");
}

}  // namespace
}  // namespace ostra::test
