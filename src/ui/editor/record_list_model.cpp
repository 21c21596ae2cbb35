/*
 * Presents the working store's records as table rows in one of five modes: empty, LNBs,
 * satellites, carriers or services. The first four modes keep a vector of record indices in rows_,
 * while services mode keeps a built service list in services_ and maps each row through
 * service_of_row. reload repeats the last show call so that the list follows store edits.
 * redisplay only resets the model, so cells are read again after a change of number view or
 * colours. Column titles depend on the format variant and product type, and columnCount is derived
 * from them.
 */
#include "ui/editor/record_list_model.h"

#include <QColor>
#include <QMimeData>
#include <numeric>

#include "ui/editor/record_texts.h"

namespace ostra::ui {

namespace {
// The payload only marks a drag as coming from this list; it carries no row numbers, and
// dropMimeData checks nothing but the format.
constexpr const char* kMime = "application/x-ostra-list-rows";
// In LNB mode, product type 2 gets all five titles and other types get only the first; satellite
// and carrier modes put "LNB Switch" in front of all five.
const QStringList kSwitchTitles = {"DiSEqC 1.0", "DiSEqC 1.1", "Tone Burst Mode", "Repeat Mode",
                                   "22 Khz"};

// Reads a packed colour with red in the lowest byte, then green, then blue; 0x00FF0000 gives blue
// 255, and the top byte is ignored.
QColor colour_of(std::uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// The column here is relative to the first switch column: 0 is the raw reserved code, 1 to 5 are
// list texts, and anything else is empty. In carrier mode, absolute column 7 minus 7 gives 0, the
// "LNB Switch" title.
QString switch_text(const SwitchSettings& s, int product_type, int column) {
  switch (column) {
    case 0:
      return QString::number(s.reserved_code);  // "LNB Switch"
    case 1:
      return list_text(diseqc10_list(product_type), s.diseqc10);
    case 2:
      return list_text(diseqc11_list(), s.diseqc11);
    case 3:
      return list_text(tone_burst_list(), s.tone_burst);
    case 4:
      return list_text(repeat_list(), s.repeat);
    case 5:
      return list_text(tone_22k_list(), s.tone_22k);
  }
  return {};
}
}  // namespace

RecordListModel::RecordListModel(DatabaseContext& context, const ListColours& colours,
                                 const NumberView& view, QObject* parent)
    : QAbstractTableModel(parent), context_(context), colours_(colours), view_(view) {}

// Any mode other than services drops the service list, so a later reload cannot rebuild a stale
// one.
void RecordListModel::set_rows(ListMode mode, std::vector<std::uint32_t> rows) {
  beginResetModel();
  mode_ = mode;
  rows_ = std::move(rows);
  if (mode != ListMode::Services) services_.reset();
  endResetModel();
}

// Row i shows record i; for example, n = 3 gives {0, 1, 2}.
static std::vector<std::uint32_t> iota_rows(std::uint32_t n) {
  std::vector<std::uint32_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0u);
  return rows;
}

void RecordListModel::show_empty() { set_rows(ListMode::Empty, {}); }
void RecordListModel::show_lnbs() {
  set_rows(ListMode::Lnbs, iota_rows(context_.store.lnb_count()));
}
void RecordListModel::show_satellites() {
  set_rows(ListMode::Satellites, iota_rows(context_.store.satellite_count()));
}
void RecordListModel::show_all_carriers() {
  // Clearing the satellite makes reload show every carrier instead of one satellite's carriers.
  carrier_satellite_.reset();
  set_rows(ListMode::Carriers, iota_rows(context_.store.carrier_count()));
}
// A satellite's carriers are the stretch of carrier_order from its first position up to the next
// satellite's first position; the last satellite runs to the end. For example, starts of 4 and 9
// give order[4] to order[8], five rows.
void RecordListModel::show_satellite_carriers(std::uint32_t satellite) {
  const WorkingStore& store = context_.store;
  std::vector<std::uint16_t> order = store.carrier_order();
  std::uint32_t first = store.first_carrier_position(satellite);
  std::uint32_t end = satellite + 1 < store.satellite_count()
                          ? store.first_carrier_position(satellite + 1)
                          : static_cast<std::uint32_t>(order.size());
  std::vector<std::uint32_t> rows;
  for (std::uint32_t p = first; p < end && p < order.size(); ++p) rows.push_back(order[p]);
  carrier_satellite_ = satellite;
  set_rows(ListMode::Carriers, std::move(rows));
}

bool RecordListModel::show_services(ServiceListKind kind, std::uint32_t record,
                                    ServiceFilter filter) {
  // The build can fail, with messages passed into it; the list is then shown empty and false is
  // returned.
  auto list = build_service_list(context_.store, kind, record, filter, context_.messages);
  beginResetModel();
  mode_ = list ? ListMode::Services : ListMode::Empty;
  rows_.clear();
  services_ = std::move(list);
  endResetModel();
  return services_.has_value();
}

void RecordListModel::reload() {
  switch (mode_) {
    case ListMode::Empty:
      show_empty();
      break;
    case ListMode::Lnbs:
      show_lnbs();
      break;
    case ListMode::Satellites:
      show_satellites();
      break;
    case ListMode::Carriers:
      // A satellite index that no longer exists after an edit falls back to the list of all
      // carriers.
      if (carrier_satellite_ && *carrier_satellite_ < context_.store.satellite_count())
        show_satellite_carriers(*carrier_satellite_);
      else
        show_all_carriers();
      break;
    case ListMode::Services:
      // The service list is rebuilt with the kind, record and filter it was first built with.
      if (services_) show_services(services_->kind, services_->record, services_->filter);
      break;
  }
}

void RecordListModel::redisplay() {
  beginResetModel();
  endResetModel();
}

// A negative or out-of-range row gives record 0.
std::uint32_t RecordListModel::record_of_row(int row) const {
  if (row < 0) return 0;
  if (mode_ == ListMode::Services)
    return services_ && static_cast<std::size_t>(row) < services_->rows()
               ? service_of_row(context_.store, *services_, static_cast<std::size_t>(row))
               : 0;
  return static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)] : 0;
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (mode_ == ListMode::Services) return services_ ? static_cast<int>(services_->rows()) : 0;
  return static_cast<int>(rows_.size());
}

QStringList RecordListModel::column_titles() const {
  const FormatVariant variant = context_.format_variant;
  const int type = context_.product_type;
  switch (mode_) {
    case ListMode::Empty:
      return {};
    case ListMode::Lnbs: {
      QStringList t = {"Index", "Low Freq", "High Freq", "LNB Type", "LNB Power Control"};
      if (variant == FormatVariant::SwitchOnLnb) {
        if (type == 2)
          t << kSwitchTitles;
        else
          t << kSwitchTitles.first();
      }
      return t;
    }
    case ListMode::Satellites: {
      QStringList t = {"Index",    "Satellite Name",     "LNB Index",
                       "E/W Flag", "Satellite Position", "Satellite Angle"};
      if (variant == FormatVariant::SwitchOnSatellite) t << "LNB Switch" << kSwitchTitles;
      return t;
    }
    case ListMode::Carriers: {
      QStringList t = {"Index",       "Carrier Name", "Frequency", "Polarization",
                       "Symbol Rate", "FEC",          "Skew"};
      if (variant == FormatVariant::SwitchOnCarrier) t << "LNB Switch" << kSwitchTitles;
      return t;
    }
    case ListMode::Services: {
      QString base = view_ == NumberView::Hexadecimal ? "[Hex]" : "[Dec]";
      return {"Index",         "Program No",  "Service Name",   "Service Type", "Video " + base,
              "Audio " + base, "PCR " + base, "Favorite Group", "Scramble"};
    }
  }
  return {};
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(column_titles().size());
}

QString RecordListModel::cell_text(int row, int column) const {
  const WorkingStore& store = context_.store;
  const int type = context_.product_type;
  std::uint32_t record = record_of_row(row);
  // Column 0 is the 1-based row number, not the record index, so it stays 1, 2, 3 after rows move.
  if (column == 0) return QString::number(row + 1);
  switch (mode_) {
    case ListMode::Empty:
      return {};
    case ListMode::Lnbs: {
      LnbRecord l = store.get<LnbRecord>(record);
      switch (column) {
        case 1:
          return QString::number(l.low_frequency);
        case 2:
          return QString::number(l.high_frequency);
        case 3:
          return list_text(lnb_type_list(type), l.lnb_type);
        case 4:
          // The power flag becomes list index 1 when set and 0 otherwise.
          return list_text(power_list(), l.power ? 1 : 0);
        default:
          // LNB mode has no "LNB Switch" title, so column 5 maps to 1, DiSEqC 1.0, matching the
          // titles.
          return switch_text(l.switches, type, column - 4);
      }
    }
    case ListMode::Satellites: {
      SatelliteRecord s = store.get<SatelliteRecord>(record);
      switch (column) {
        case 1:
          return name_text(s.name);
        case 2:
          // The stored LNB index is 0-based and shown 1-based; index 0 reads "LNB 1".
          return QString("LNB %1").arg(s.lnb_index + 1);
        case 3:
          return list_text(east_west_list(), s.east_west);
        case 4:
          return QString::number(s.position);
        case 5:
          return list_angle_text(s.angle);
        default:
          return switch_text(s.switches, type, column - 6);
      }
    }
    case ListMode::Carriers: {
      CarrierRecord c = store.get<CarrierRecord>(record);
      switch (column) {
        case 1:
          return name_text(c.name);
        case 2:
          return QString::number(c.frequency);
        case 3:
          return list_text(polarization_list(), c.polarization);
        case 4:
          return QString::number(c.symbol_rate);
        case 5:
          return list_text(fec_list(), c.fec);
        case 6:
          return QString::number(c.skew_code);
        default:
          return switch_text(c.switches, type, column - 7);
      }
    }
    case ListMode::Services: {
      const ServiceRecord& s = service_record(record);
      switch (column) {
        case 1:
          return QString::number(s.program_number);
        case 2:
          return name_text(s.name);
        case 3:
          // Service type 2 is shown as radio and every other value as TV.
          return s.service_type == 2 ? "Radio" : "TV";
        case 4:
          return pid_text(s.video_pid, view_);
        case 5:
          return pid_text(s.audio_pid, view_);
        case 6:
          return pid_text(s.pcr_pid, view_);
        case 7:
          return favourite_groups_text(s.favourite_groups);
        case 8:
          return s.scrambled ? "True" : "False";
      }
    }
  }
  return {};
}

// Caches one record, keyed by service index and the service file's generation, so that the nine
// cells of a row are read from the store once. Any store change bumps the generation, and the
// stale copy is read again. The returned reference points at the cache, so it is replaced by the
// next call for another service.
const ServiceRecord& RecordListModel::service_record(std::uint32_t service) const {
  std::uint64_t generation = context_.store.service_file().generation();
  if (service != cached_service_ || generation != cached_generation_) {
    cached_record_ = context_.store.get<ServiceRecord>(service);
    cached_service_ = service;
    cached_generation_ = generation;
  }
  return cached_record_;
}

// A satellite counts as active when any carrier in its stretch of carrier_order has at least one
// service. The stretch length comes from the satellite record's carrier_count, and order entries
// beyond the carrier count are skipped.
bool RecordListModel::satellite_active(std::uint32_t satellite) const {
  const WorkingStore& store = context_.store;
  std::vector<std::uint16_t> order = store.carrier_order();
  std::uint32_t first = store.first_carrier_position(satellite);
  std::uint32_t count = store.get<SatelliteRecord>(satellite).carrier_count;
  for (std::uint32_t p = first; p < first + count && p < order.size(); ++p)
    if (order[p] < store.carrier_count() && store.get<CarrierRecord>(order[p]).service_count > 0)
      return true;
  return false;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return cell_text(index.row(), index.column());
  // The text colour marks state: active versus inactive satellites and carriers, and radio versus
  // TV services.
  if (role == Qt::ForegroundRole) {
    std::uint32_t record = record_of_row(index.row());
    switch (mode_) {
      case ListMode::Satellites:
        return colour_of(colours_[satellite_active(record) ? ListColour::ActSatellite
                                                           : ListColour::InactSatellite]);
      case ListMode::Carriers:
        return colour_of(colours_[context_.store.get<CarrierRecord>(record).service_count > 0
                                      ? ListColour::ActCarrier
                                      : ListColour::InactCarrier]);
      case ListMode::Services:
        // The service colour uses the list's row_types, indexed by row, rather than reading the
        // record through the cache.
        return colour_of(colours_[services_->row_types[static_cast<std::size_t>(index.row())] == 2
                                      ? ListColour::RadioService
                                      : ListColour::TvService]);
      default:
        return {};
    }
  }
  if (role == Qt::ToolTipRole)
    return QString(
        " Right click to get the options menu or \n Drag & Drop a item to change that item's "
        "location");
  return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  QStringList titles = column_titles();
  return section < titles.size() ? titles[section] : QVariant();
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Only service rows can be dragged or dropped on; the other lists stay fixed.
  if (mode_ == ListMode::Services) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

QStringList RecordListModel::mimeTypes() const { return {kMime}; }

// The indexes are ignored; the receiver of rowsDropped takes the rows from the view's selection,
// not from this data.
QMimeData* RecordListModel::mimeData(const QModelIndexList&) const {
  auto* data = new QMimeData;
  data->setData(kMime, "rows");
  return data;
}

bool RecordListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                   const QModelIndex& parent) {
  if (!data->hasFormat(kMime)) return false;
  // A drop on an item uses that item's row, and a drop between rows uses the insertion row. -1, a
  // drop on empty space, becomes the last row.
  int target = parent.isValid() ? parent.row() : row;
  if (target < 0) target = rowCount() - 1;
  emit rowsDropped(target);
  // Returning false tells the view that no rows were moved by the model itself.
  return false;  // the editor moves the block and reloads the list
}

}  // namespace ostra::ui
