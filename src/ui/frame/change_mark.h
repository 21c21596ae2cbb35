// Whether the open database changed since it was opened or saved. Every change of the
// working store passes through its record files, and each file counts its successful
// modifications; the mark is those counts for the files that hold the database itself
// (the view lists and the derived carrier order are left out: showing a list rewrites
// them without changing the database).
#pragma once

#include <array>
#include <cstdint>

#include "database/working_store.h"

namespace ostra::ui {

class ChangeMark {
 public:
  // The store as it is now counts as unchanged.
  void set_clean(WorkingStore& store) {
    clean_ = counts(store);
    forced_ = false;
  }
  // The store holds what no file has yet (an import that replaced the open database).
  void set_modified() { forced_ = true; }
  bool modified(WorkingStore& store) const { return forced_ || counts(store) != clean_; }

 private:
  static std::array<std::uint64_t, 5> counts(WorkingStore& store) {
    return {store.lnb_file().generation(), store.satellite_file().generation(),
            store.carrier_file().generation(), store.service_file().generation(),
            store.osl_file().generation()};
  }
  std::array<std::uint64_t, 5> clean_{};
  bool forced_ = false;
};

}  // namespace ostra::ui
