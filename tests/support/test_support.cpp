/*
 * Shared fixtures for the tests. TestSession owns two temporary folders and a DatabaseContext
 * rooted in the working one; the scratch folder is where tests write their files. make_database
 * nests services under carriers under satellites, with every field a function of the loop indexes.
 * make_database_of_size spreads totals of carriers and services as evenly as it can. Both give
 * predictable values, so tests can compute expected fields and offsets.
 */
#include "support/test_support.h"

#include <string>

namespace ostra::test {

// The folders are created in the initialiser list, so working->path() exists by the time the
// context is built.
TestSession::TestSession(int product_type, FormatVariant variant)
    : working(WorkingFolder::create_temporary()), scratch(WorkingFolder::create_temporary()) {
  context = std::make_unique<DatabaseContext>(working->path(), messages, progress, variant, true,
                                              product_type);
}

Database make_database(int lnbs, int satellites, int carriers_per_satellite,
                       int services_per_carrier, FormatVariant variant) {
  Database db;
  for (int l = 0; l < lnbs; ++l) {
    LnbRecord r;
    r.low_frequency = static_cast<std::uint16_t>(9750 + l);
    r.high_frequency = static_cast<std::uint16_t>(10600 + l);
    r.lnb_type = static_cast<std::uint8_t>(l % 4);
    r.power = l % 2 == 1;
    r.present = true;
    r.switches = SwitchSettings{static_cast<std::uint8_t>(l % 4), static_cast<std::uint8_t>(l % 5),
                                static_cast<std::uint8_t>(l % 17), static_cast<std::uint8_t>(l % 3),
                                static_cast<std::uint8_t>(l % 3), static_cast<std::uint8_t>(l % 3),
                                255, 255};
    db.lnbs.push_back(r);
  }
  int service_number = 0;
  for (int s = 0; s < satellites; ++s) {
    SatelliteRecord sat;
    // LNBs are shared round-robin across satellites; with no LNBs the index is 0.
    sat.lnb_index = static_cast<std::uint8_t>(lnbs ? s % lnbs : 0);
    sat.name.assign("Sat " + std::to_string(s));
    sat.east_west = static_cast<std::uint8_t>(s % 2);
    sat.angle = static_cast<std::int16_t>(130 + 7 * s);
    sat.position = static_cast<std::uint8_t>(s + 1);
    sat.factory_default = static_cast<std::uint8_t>(s % 2);
    sat.carrier_count = static_cast<std::uint16_t>(carriers_per_satellite);
    // Only the satellite variant gives satellites switch settings, copied from the first LNB or
    // left at the default when there is none.
    if (variant == FormatVariant::SwitchOnSatellite) sat.switches = db.lnbs.empty() ? SwitchSettings{} : db.lnbs[0].switches;
    db.satellites.push_back(sat);
    for (int c = 0; c < carriers_per_satellite; ++c) {
      CarrierRecord car;
      // Carrier names carry both indexes; the conversion tests look for TP 0/0 and TP 1/0.
      car.name.assign("TP " + std::to_string(s) + "/" + std::to_string(c));
      car.satellite_index = static_cast<std::uint8_t>(s);
      car.frequency = static_cast<std::uint32_t>(10700 + 10 * c);
      car.symbol_rate = static_cast<std::uint32_t>(27500 + c);
      car.polarization = static_cast<std::uint8_t>(c % 4);
      car.fec = static_cast<std::uint8_t>(c % 6);
      car.factory_default = static_cast<std::uint8_t>(c % 2);
      car.skew_code = 90;
      car.service_count = static_cast<std::uint16_t>(services_per_carrier);
      db.carriers.push_back(car);
      // service_number runs across the whole database, so names and PIDs differ between carriers.
      // make_database(1, 2, 2, 3) gives 12 services.
      for (int v = 0; v < services_per_carrier; ++v, ++service_number) {
        ServiceRecord svc;
        svc.name.assign("Channel " + std::to_string(service_number));
        svc.service_type = static_cast<std::uint8_t>(1 + service_number % 2);
        // Odd service numbers are type 2 and get no video PID.
        svc.video_pid = svc.service_type == 2 ? kPidNone : static_cast<std::uint32_t>(100 + service_number % 8000);
        svc.audio_pid = static_cast<std::uint32_t>(200 + service_number % 7000);
        svc.pcr_pid = static_cast<std::uint32_t>(300 + service_number % 6000);
        svc.favourite_groups = static_cast<std::uint8_t>(service_number % 16);
        svc.scrambled = static_cast<std::uint8_t>(service_number % 3 == 0);
        svc.preference = static_cast<std::uint8_t>(service_number % 5 == 0);
        svc.factory_default = static_cast<std::uint8_t>(service_number % 2);
        // Starting at 1000 keeps these numbers apart from the countdown the old layout produces.
        svc.program_number = static_cast<std::uint16_t>(1000 + service_number);
        svc.flag_e = static_cast<std::uint8_t>(service_number % 7 == 0);
        svc.flag_f = 1;
        svc.name_unchanged = 1;
        svc.pids_unchanged = 1;
        db.services.push_back(svc);
      }
    }
  }
  // The OSL lists services in reverse: three services give {2, 1, 0}.
  for (int i = service_number - 1; i >= 0; --i) db.osl.push_back(static_cast<std::uint16_t>(i));
  return db;
}

Database make_database_of_size(int lnbs, int satellites, int carriers, int services) {
  Database db = make_database(lnbs, satellites, 0, 0);
  for (int s = 0; s < satellites; ++s) {
    // Carriers are split as evenly as possible, earlier satellites taking the remainder: 5
    // carriers over 2 satellites gives 3 and 2.
    int count = carriers / satellites + (s < carriers % satellites ? 1 : 0);
    db.satellites[s].carrier_count = static_cast<std::uint16_t>(count);
  }
  int satellite = 0, left_on_satellite = db.satellites.empty() ? 0 : db.satellites[0].carrier_count;
  for (int c = 0; c < carriers; ++c) {
    // Move to the next satellite with room, passing over satellites whose count is zero.
    while (left_on_satellite == 0 && satellite + 1 < satellites)
      left_on_satellite = db.satellites[++satellite].carrier_count;
    --left_on_satellite;
    CarrierRecord car;
    car.name.assign("TP " + std::to_string(c));
    car.satellite_index = static_cast<std::uint8_t>(satellite);
    car.frequency = static_cast<std::uint32_t>(10700 + c % 1400);
    car.symbol_rate = static_cast<std::uint32_t>(22000 + c % 8000);
    car.polarization = static_cast<std::uint8_t>(c % 2);
    // Same split for services per carrier: 7 services over 3 carriers gives 3, 2, 2.
    car.service_count =
        static_cast<std::uint16_t>(services / carriers + (c < services % carriers ? 1 : 0));
    db.carriers.push_back(car);
  }
  for (int v = 0; v < services; ++v) {
    ServiceRecord svc;
    svc.name.assign("Service " + std::to_string(v));
    // v % 3 / 2 is 0, 0, 1, so every third service is type 2.
    svc.service_type = static_cast<std::uint8_t>(1 + v % 3 / 2);
    svc.video_pid = static_cast<std::uint32_t>(v % 8000);
    svc.audio_pid = static_cast<std::uint32_t>(1 + v % 8000);
    svc.pcr_pid = static_cast<std::uint32_t>(v % 8000);
    svc.program_number = static_cast<std::uint16_t>(v);
    svc.scrambled = static_cast<std::uint8_t>(v % 4 == 0);
    db.services.push_back(svc);
    // Here the OSL follows storage order.
    db.osl.push_back(static_cast<std::uint16_t>(v));
  }
  return db;
}

}  // namespace ostra::test
