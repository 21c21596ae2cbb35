// Random sequences of editing operations keep every invariant of the database after
// each step and survive a save in either layout and an open; undone and redone through
// the journal they pass through the same files byte for byte, and moves undone by their
// inverse restore the files byte for byte.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/file_layer.h"
#include "database/editing_fixture.h"
#include "sdb/bin_file.h"

namespace ostra::test {
namespace {

// Deletes an LNB and checks what went with it: exactly its satellites (with their
// carriers and services), and every other satellite still names the LNB it named.
bool delete_lnb_keeps_the_links(EditingSession& e, std::uint32_t lnb) {
  Database before = e.db();
  LnbContents counted = CountLnbContents(e.store(), lnb);
  if (!DeleteLnb(e.editor, lnb)) return false;
  Database after = e.db();
  std::vector<SatelliteRecord> kept;
  std::vector<const LnbRecord*> kept_lnbs;
  for (const SatelliteRecord& s : before.satellites)
    if (s.lnb_index != lnb) {
      kept.push_back(s);
      kept_lnbs.push_back(s.lnb_index < before.lnbs.size() ? &before.lnbs[s.lnb_index] : nullptr);
    }
  RC_ASSERT(after.satellites.size() == kept.size());
  RC_ASSERT(before.satellites.size() - kept.size() == counted.satellites);
  RC_ASSERT(before.carriers.size() - after.carriers.size() == counted.carriers);
  RC_ASSERT(before.services.size() - after.services.size() == counted.services);
  RC_ASSERT(after.lnbs.size() + 1 == before.lnbs.size());
  for (std::size_t s = 0; s < kept.size(); ++s) {
    RC_ASSERT(after.satellites[s].name == kept[s].name);
    if (kept_lnbs[s]) {
      RC_ASSERT(after.satellites[s].lnb_index < after.lnbs.size());
      RC_ASSERT(after.lnbs[after.satellites[s].lnb_index] == *kept_lnbs[s]);
    }
  }
  return true;
}

// The database as a person sees it, whatever the storage order: carriers listed by
// satellite, each with its run of services, and the channel order naming the same
// services in their places.
Database as_shown(const Database& db) {
  Database out;
  out.lnbs = db.lnbs;
  out.satellites = db.satellites;
  std::vector<std::uint32_t> first(db.carriers.size() + 1, 0);
  for (std::size_t c = 0; c < db.carriers.size(); ++c)
    first[c + 1] = first[c] + db.carriers[c].service_count;
  std::vector<std::uint16_t> new_index(db.services.size(), 0);
  for (std::uint16_t c : build_carrier_order(db.carriers, db.satellites.size())) {
    out.carriers.push_back(db.carriers[c]);
    for (std::uint32_t s = first[c]; s < first[c + 1] && s < db.services.size(); ++s) {
      new_index[s] = static_cast<std::uint16_t>(out.services.size());
      out.services.push_back(db.services[s]);
    }
  }
  for (std::uint16_t s : db.osl) out.osl.push_back(s < new_index.size() ? new_index[s] : s);
  return out;
}

// What a save in the old layout and an open give back of a database shown as above:
// the fields the old layout does not keep take the values the open gives them.
Database through_old_layout(Database db, unsigned lnb_limit) {
  for (LnbRecord& l : db.lnbs) {
    l.present = true;
    l.switches.tone_22k = 3;
    l.switches.filler1 = l.switches.filler2 = 255;
  }
  for (SatelliteRecord& s : db.satellites)
    if (s.lnb_index >= lnb_limit) s.lnb_index = 0;
  for (CarrierRecord& c : db.carriers) {
    c.skew_code = 255;
    c.filler = 0;
  }
  for (std::size_t i = 0; i < db.services.size(); ++i) {
    ServiceRecord& v = db.services[i];
    v.program_number = static_cast<std::uint16_t>(db.services.size() - i);
    v.flag_a = v.flag_b = v.flag_c = 0;
    v.flag_f = v.name_unchanged = v.pids_unchanged = 1;
    v.filler = 0;
  }
  return db;
}

// A save in the new layout keeps every field; the open marks LNBs present and reads
// the filler bytes of the switch settings as 255.
Database through_new_layout(Database db) {
  for (LnbRecord& l : db.lnbs) {
    l.present = true;
    l.switches.filler1 = l.switches.filler2 = 255;
  }
  for (CarrierRecord& c : db.carriers) c.filler = 0;
  for (ServiceRecord& v : db.services) v.filler = 0;
  return db;
}

// Saves the edited database in both layouts and opens each file in a second session.
void check_save_and_open(EditingSession& e, TestSession& reopen) {
  DatabaseContext& ctx = *e.session.context;
  const Database shown = as_shown(e.db());
  for (sdb::SdbLayout layout : {sdb::SdbLayout::Old, sdb::SdbLayout::New}) {
    const auto path = e.session.scratch->path() / "saved.bin";
    RC_ASSERT(sdb::SaveBinFile(ctx, path, sdb::save_options_for(layout)));
    RC_ASSERT(sdb::DetectBinLayout(path) == layout);
    RC_ASSERT(sdb::OpenBinFile(*reopen.context, path));
    const Database back = as_shown(reopen.context->store.snapshot());
    RC_ASSERT(back == (layout == sdb::SdbLayout::Old ? through_old_layout(shown, ctx.lnb_limit())
                                                     : through_new_layout(shown)));
  }
}

enum class Op {
  AddLnb,
  DeleteLnb,
  AddSatellite,
  InsertSatellite,
  DeleteSatellite,
  MoveSatellite,
  SwapSatellites,
  AddCarrier,
  InsertCarrier,
  DeleteCarrier,
  MoveCarrier,
  SwapCarriers,
  AddService,
  InsertService,
  DeleteService,
  DeleteServicesOfCarrier,
  ChangeCarrier,
  MoveServiceUp,
  MoveServiceDown,
  MoveServicesToIndex,
  Count
};

struct Step {
  Op op;
  std::uint32_t a, b, c;
};

// Applies one step with its numbers folded into range; false when an operation that
// should have succeeded failed.
bool apply(EditingSession& e, const Step& step) {
  WorkingStore& store = e.store();
  RecordEditor& ed = e.editor;
  const std::uint32_t lnbs = store.lnb_count(), sats = store.satellite_count(),
                      cars = store.carrier_count(), services = store.service_count();
  bool ok = true;
  auto carriers_of = [&](std::uint32_t s) { return store.get<SatelliteRecord>(s).carrier_count; };
  switch (step.op) {
    case Op::AddLnb:
      if (lnbs < e.session.context->lnb_limit()) ok = AddLnb(ed, LnbRecord{});
      return ok;
    case Op::DeleteLnb:
      if (lnbs) ok = ok && delete_lnb_keeps_the_links(e, step.a % lnbs);
      return ok;
    case Op::AddSatellite:
      return AddSatellite(ed);
    case Op::InsertSatellite:
      if (sats) ok = ok && InsertSatellite(ed, step.a % sats);
      return ok;
    case Op::DeleteSatellite:
      if (sats) ok = ok && DeleteSatellite(ed, step.a % sats);
      return ok;
    case Op::MoveSatellite:
      if (sats) ok = ok && MoveSatellite(ed, step.a % sats, step.b % sats);
      return ok;
    case Op::SwapSatellites:
      if (sats) ok = ok && SwapSatellites(ed, step.a % sats, step.b % sats);
      return ok;
    case Op::AddCarrier:
      if (sats) ok = ok && AddCarrier(ed, step.a % sats);
      return ok;
    case Op::InsertCarrier:
      if (sats && carriers_of(step.a % sats))
        ok = ok && InsertCarrier(ed, step.a % sats, step.b % carriers_of(step.a % sats));
      return ok;
    case Op::DeleteCarrier:
      if (cars) ok = ok && DeleteCarrier(ed, step.a % cars);
      return ok;
    case Op::MoveCarrier:
    case Op::SwapCarriers: {
      if (!sats) return ok;
      std::uint32_t s = step.a % sats, n = carriers_of(s);
      if (!n) return ok;
      if (step.op == Op::MoveCarrier)
        ok = ok && MoveCarrier(ed, s, step.b % n, step.c % n);
      else
        ok = ok && SwapCarriers(ed, s, step.b % n, step.c % n);
      return ok;
    }
    case Op::AddService:
      if (cars) ok = ok && AddService(ed, step.a % cars);
      return ok;
    case Op::InsertService:
      if (cars) {
        std::uint32_t c = step.a % cars;
        std::uint32_t first = store.first_service_index(c);
        ok = ok &&
             InsertService(ed, c, first + step.b % (store.get<CarrierRecord>(c).service_count + 1));
      }
      return ok;
    case Op::DeleteService:
      if (services) ok = ok && DeleteService(ed, step.a % services);
      return ok;
    case Op::DeleteServicesOfCarrier:
      if (cars) ok = ok && DeleteServicesOfCarrier(ed, step.a % cars);
      return ok;
    case Op::ChangeCarrier:
      if (cars && services) {
        std::uint32_t s = step.a % services;
        std::uint32_t from = store.carrier_of_service(s);
        std::vector<std::uint32_t> chosen{s};
        std::uint32_t other =
            store.first_service_index(from) + step.c % store.get<CarrierRecord>(from).service_count;
        if (other != s) chosen.push_back(other);
        ok = ok && ChangeCarrier(ed, chosen, step.b % cars);
      }
      return ok;
    case Op::MoveServiceUp:
    case Op::MoveServiceDown:
    case Op::MoveServicesToIndex: {
      if (!services) return ok;
      auto filter = static_cast<ServiceFilter>(1 + step.c % 3);
      auto list =
          build_service_list(store, ServiceListKind::AllServices, 0, filter, e.session.messages);
      if (!list) return false;
      if (list->rows() == 0) return ok;
      std::uint32_t rows = static_cast<std::uint32_t>(list->rows());
      if (step.op == Op::MoveServiceUp)
        ok = ok && MoveServiceUp(store, *list, step.a % rows);
      else if (step.op == Op::MoveServiceDown)
        ok = ok && MoveServiceDown(store, *list, step.a % rows);
      else {
        std::uint32_t first = step.a % rows;
        std::uint32_t count = 1 + step.b % (rows - first);
        ok = ok && MoveServicesToIndex(store, *list, first, count, step.c % rows);
      }
      return ok;
    }
    case Op::Count:
      break;
  }
  return ok;
}

rc::Gen<Step> step_gen() {
  return rc::gen::build<Step>(
      rc::gen::set(&Step::op, rc::gen::cast<Op>(rc::gen::inRange(0, static_cast<int>(Op::Count)))),
      rc::gen::set(&Step::a, rc::gen::inRange<std::uint32_t>(0, 1000)),
      rc::gen::set(&Step::b, rc::gen::inRange<std::uint32_t>(0, 1000)),
      rc::gen::set(&Step::c, rc::gen::inRange<std::uint32_t>(0, 1000)));
}

RC_GTEST_PROP(EditingSequences, EveryStepKeepsTheInvariants, ()) {
  const int satellites = *rc::gen::inRange(0, 4);
  const int carriers = *rc::gen::inRange(0, 3);
  const int services = *rc::gen::inRange(0, 3);
  EditingSession e(make_database(3, satellites, carriers, services));
  const auto steps = *rc::gen::container<std::vector<Step>>(step_gen());
  TestSession reopen;
  // The round trips check what a save writes, not that it reaches the disk: thousands
  // of saves go without the flush.
  struct WithoutFlush {
    WithoutFlush() {
      file_calls().fsync = [](int) { return 0; };
    }
    ~WithoutFlush() { file_calls() = system_file_calls(); }
  } without_flush;
  for (const Step& step : steps) {
    RC_LOG() << "operation " << static_cast<int>(step.op) << '\n';
    RC_ASSERT(apply(e, step));
    std::vector<std::string> problems = e.problems();
    RC_ASSERT(problems.empty());
    check_save_and_open(e, reopen);
  }
}

// Every step as one edit, with undo and redo at random points: the invariants hold after
// each, and the files pass exactly through the states the edits left, so undoing
// everything gives back the files opened and redoing everything the final ones.
RC_GTEST_PROP(EditingSequences, UndoAndRedoRestoreEveryStateExactly, ()) {
  EditingSession e(
      make_database(3, *rc::gen::inRange(0, 4), *rc::gen::inRange(0, 3), *rc::gen::inRange(0, 3)));
  EditJournal& journal = e.store().journal();
  journal.clear();
  std::vector<std::vector<std::optional<Bytes>>> states{e.stored_files()};
  std::size_t at = 0;  // the files hold states[at]
  auto check = [&] {
    RC_ASSERT(journal.undo_count() == at);
    RC_ASSERT(e.stored_files() == states[at]);
    RC_ASSERT(e.mirrors_match_files());
    RC_ASSERT(e.problems().empty());
    RC_ASSERT(journal.is_clean() == (at == 0));
  };
  for (const Step& step : *rc::gen::container<std::vector<Step>>(step_gen())) {
    RC_LOG() << "operation " << static_cast<int>(step.op) << '\n';
    {
      EditScope scope(e.store(), "Step");
      RC_ASSERT(apply(e, step));
      RC_ASSERT(scope.commit());
    }
    if (journal.undo_count() == at + 1) {  // the step changed the files
      states.resize(at + 1);
      states.push_back(e.stored_files());
      ++at;
    }
    check();
    for (int undo = *rc::gen::inRange(0, 3); undo > 0 && at > 0; --undo) {
      RC_ASSERT(journal.undo());
      --at;
      check();
    }
    for (int redo = *rc::gen::inRange(0, 3); redo > 0 && at + 1 < states.size(); --redo) {
      RC_ASSERT(journal.redo());
      ++at;
      check();
    }
  }
  while (at > 0) {
    RC_ASSERT(journal.undo());
    --at;
    check();
  }
  RC_ASSERT(!journal.can_undo());
  while (at + 1 < states.size()) {
    RC_ASSERT(journal.redo());
    ++at;
    check();
  }
  RC_ASSERT(!journal.can_redo());
}

RC_GTEST_PROP(EditingSequences, InverseMovesRestoreTheFilesExactly, ()) {
  EditingSession e(
      make_database(2, *rc::gen::inRange(2, 5), *rc::gen::inRange(1, 4), *rc::gen::inRange(0, 4)));
  // Shuffle first so the store is not in its tidy starting order.
  const int shuffle = *rc::gen::inRange(0, 8);
  for (const Step& step : *rc::gen::container<std::vector<Step>>(shuffle, step_gen()))
    apply(e, step);
  WorkingStore& store = e.store();
  const std::uint32_t sats = store.satellite_count();
  RC_PRE(sats >= 2);
  const std::vector<Bytes> before = e.files();

  const std::uint32_t a = *rc::gen::inRange<std::uint32_t>(0, sats);
  const std::uint32_t b = *rc::gen::inRange<std::uint32_t>(0, sats);
  RC_ASSERT(MoveSatellite(e.editor, a, b));
  RC_ASSERT(MoveSatellite(e.editor, b, a));
  RC_ASSERT(e.files() == before);
  RC_ASSERT(SwapSatellites(e.editor, a, b));
  RC_ASSERT(SwapSatellites(e.editor, a, b));
  RC_ASSERT(e.files() == before);

  const std::uint32_t s = a;
  const std::uint32_t n = store.get<SatelliteRecord>(s).carrier_count;
  if (n > 0) {
    const std::uint32_t from = *rc::gen::inRange<std::uint32_t>(0, n);
    const std::uint32_t to = *rc::gen::inRange<std::uint32_t>(0, n);
    RC_ASSERT(MoveCarrier(e.editor, s, from, to));
    RC_ASSERT(MoveCarrier(e.editor, s, to, from));
    RC_ASSERT(e.files() == before);
    RC_ASSERT(SwapCarriers(e.editor, s, from, to));
    RC_ASSERT(SwapCarriers(e.editor, s, from, to));
    RC_ASSERT(e.files() == before);
  }

  auto list = build_service_list(store, ServiceListKind::AllServices, 0, ServiceFilter::All,
                                 e.session.messages);
  RC_ASSERT(list.has_value());
  const std::uint32_t rows = static_cast<std::uint32_t>(list->rows());
  if (rows >= 2) {
    const std::uint32_t first = *rc::gen::inRange<std::uint32_t>(0, rows);
    const std::uint32_t count = *rc::gen::inRange<std::uint32_t>(1, rows - first + 1);
    const std::uint32_t target = *rc::gen::inRange<std::uint32_t>(0, rows);
    RC_PRE(target < first || target >= first + count);
    RC_ASSERT(MoveServicesToIndex(store, *list, first, count, target));
    // The block now starts at the target (moved up) or ends there (moved down).
    const std::uint32_t now_first = target < first ? target : target - count + 1;
    const std::uint32_t back = target < first ? first + count - 1 : first;
    RC_ASSERT(MoveServicesToIndex(store, *list, now_first, count, back));
    RC_ASSERT(e.files() == before);
  }
}

}  // namespace
}  // namespace ostra::test
