#include "sdb/sorted_save.h"

#include <new>

#include "sdb/bin_file.h"

namespace ostra::sdb {

namespace {

const char* allocation_failure(const SortOptions& options) {
  if (options.services.enabled) return "Cann't allocate memory for Service Sort List";
  if (options.carriers.enabled) return "Cann't allocate memory for Carrier Sort List";
  return "Cann't allocate memory for Satellite Sort List";
}

}  // namespace

bool SortDatabase(DatabaseContext& ctx, const SortOptions& options,
                  const std::filesystem::path& target) {
  // Only the variant that carries the switch settings on LNBs has an old layout; the
  // others keep their files in the new layout so the switch settings survive.
  const bool new_layout_only = ctx.format_variant != FormatVariant::SwitchOnLnb;
  SaveOptions undo;
  undo.keep_new_layout = new_layout_only;
  undo.full_tables = false;
  if (!SaveBinFile(ctx, ctx.store.folder() / kUndoSortingFileName, undo)) return false;

  std::optional<SortedDatabase> sorted;
  Database unsorted = ctx.store.snapshot();
  ctx.progress.begin("Sorting Information", 100);
  try {
    sorted = sort_database(unsorted, options, &ctx.progress);
  } catch (const std::bad_alloc&) {
    ctx.progress.finish();
    ctx.messages.information(allocation_failure(options));
    return false;
  }
  ctx.progress.finish();

  // The store takes the sorted records in their new order, so the sorted file is the
  // store written as it stands.
  bool saved = ctx.store.load(sorted->database) &&
               (new_layout_only ? SaveBinFile(ctx, target, undo)
                                : SaveSortedBin(ctx, target, SortedOrder{}));
  if (!saved) {
    ctx.store.load(unsorted);  // the editor goes on with the database it had
    return false;
  }
  OpenOptions open;
  open.convert_from_old = true;
  return OpenBinFile(ctx, target, open);
}

bool UndoSorting(DatabaseContext& ctx) {
  OpenOptions open;
  open.convert_from_old = true;
  return OpenBinFile(ctx, ctx.store.folder() / kUndoSortingFileName, open);
}

}  // namespace ostra::sdb
