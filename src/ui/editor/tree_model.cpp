/*
 * Presents the working store to Qt views as a tree without keeping an object per node. Each
 * index's internal id packs the node kind into its low four bits and a number into the rest. For
 * LNBs and satellites that number is the record index. For carriers it is the position in the
 * store's carrier order, which refresh splits into per-satellite ranges so that node() can recover
 * the satellite, the position within it and the carrier record. Labels and icons are read from the
 * store on each data() call, and drops are only reported through nodeDropped.
 */
#include "ui/editor/tree_model.h"

#include <QIcon>
#include <QMimeData>

#include "ui/editor/record_texts.h"
#include "ui/frame/icons.h"

namespace ostra::ui {

namespace {
constexpr NodeKind kRootKinds[] = {NodeKind::AllLnbs,     NodeKind::AllSatellites,
                                   NodeKind::AllCarriers, NodeKind::AllServices,
                                   NodeKind::LnbCategory, NodeKind::SatelliteCategory,
                                   NodeKind::UserSettings};
constexpr const char* kRootTexts[] = {"All LNB(s)",     "All Satellite(s)", "All Carrier(s)",
                                      "All Service(s)", "LNB Information",  "Satellite Information",
                                      "User Settings"};
constexpr const char* kMime = "application/x-ostra-tree-node";

// Gives the row of a root kind among the seven roots, or -1 for kinds that are never roots (LNB,
// satellite, carrier).
int root_row(NodeKind kind) {
  for (int i = 0; i < 7; ++i)
    if (kRootKinds[i] == kind) return i;
  return -1;
}
}  // namespace

TreeModel::TreeModel(const WorkingStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store) {
  refresh();
}

// The reset brackets the whole rebuild, so attached views drop indexes made from the old ranges.
// first_carrier_ gets a sentinel past the last satellite, so satellite s owns positions from
// first_carrier_[s] up to first_carrier_[s+1]. Example: starts 0, 3, 3 and 7 carriers give [0,3),
// [3,3) and [3,7), so position 5 maps to satellite 2.
void TreeModel::refresh() {
  beginResetModel();
  lnbs_ = store_.lnb_count();
  satellites_ = store_.satellite_count();
  carrier_order_ = store_.carrier_order();
  first_carrier_.assign(satellites_ + 1, 0);
  satellite_of_position_.assign(carrier_order_.size(), 0);
  for (std::uint32_t s = 0; s < satellites_; ++s)
    first_carrier_[s] = store_.first_carrier_position(s);
  first_carrier_[satellites_] = static_cast<std::uint32_t>(carrier_order_.size());
  // The extra bound keeps a start past the order's end from writing beyond the map; positions that
  // no range covers stay mapped to satellite 0.
  for (std::uint32_t s = 0; s < satellites_; ++s)
    for (std::uint32_t p = first_carrier_[s];
         p < first_carrier_[s + 1] && p < carrier_order_.size(); ++p)
      satellite_of_position_[p] = s;
  endResetModel();
}

std::uint32_t TreeModel::carriers_of(std::uint32_t satellite) const {
  if (satellite >= satellites_) return 0;
  return first_carrier_[satellite + 1] - first_carrier_[satellite];
}

// An invalid index gives the default node (AllLnbs with all zeros). Example: carrier id 198 is
// kind 6 at position 12; if satellite 2 starts at 10, the node gets satellite 2, position 2 and
// the record carrier_order_[12].
TreeNode TreeModel::node(const QModelIndex& index) const {
  TreeNode n;
  if (!index.isValid()) return n;
  quintptr id = index.internalId();
  n.kind = static_cast<NodeKind>(id & 0xF);
  n.index = static_cast<std::uint32_t>(id >> 4);
  if (n.kind == NodeKind::Carrier) {
    std::uint32_t position = n.index;
    n.satellite = satellite_of_position_[position];
    n.position = position - first_carrier_[n.satellite];
    n.index = carrier_order_[position];
  }
  return n;
}

QModelIndex TreeModel::index_of(NodeKind kind, std::uint32_t record) const {
  if (kind == NodeKind::Lnb)
    return index(static_cast<int>(record), 0, index_of(NodeKind::LnbCategory));
  if (kind == NodeKind::Satellite)
    return index(static_cast<int>(record), 0, index_of(NodeKind::SatelliteCategory));
  int row = root_row(kind);
  return row < 0 ? QModelIndex() : index(row, 0);
}

QModelIndex TreeModel::carrier_index(std::uint32_t satellite, std::uint32_t position) const {
  return index(static_cast<int>(position), 0, index_of(NodeKind::Satellite, satellite));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, make_id(kRootKinds[row], 0));
  TreeNode p = node(parent);
  auto r = static_cast<std::uint32_t>(row);
  switch (p.kind) {
    case NodeKind::LnbCategory:
      return createIndex(row, 0, make_id(NodeKind::Lnb, r));
    case NodeKind::SatelliteCategory:
      return createIndex(row, 0, make_id(NodeKind::Satellite, r));
    case NodeKind::Satellite:
      // A carrier id holds the absolute position in the carrier order (the satellite's start plus
      // the row), which node() maps back.
      return createIndex(row, 0, make_id(NodeKind::Carrier, first_carrier_[p.index] + r));
    default:
      return {};
  }
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  TreeNode n = node(child);
  switch (n.kind) {
    case NodeKind::Lnb:
      return index_of(NodeKind::LnbCategory);
    case NodeKind::Satellite:
      return index_of(NodeKind::SatelliteCategory);
    // A satellite's row under its category equals its record index, so the parent index can be
    // built directly.
    case NodeKind::Carrier:
      return createIndex(static_cast<int>(n.satellite), 0,
                         make_id(NodeKind::Satellite, n.satellite));
    default:
      return {};
  }
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 7;
  TreeNode p = node(parent);
  switch (p.kind) {
    case NodeKind::LnbCategory:
      return static_cast<int>(lnbs_);
    case NodeKind::SatelliteCategory:
      return static_cast<int>(satellites_);
    case NodeKind::Satellite:
      return static_cast<int>(carriers_of(p.index));
    default:
      return 0;
  }
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  TreeNode n = node(index);
  if (role == Qt::DisplayRole) {
    switch (n.kind) {
      case NodeKind::Lnb:
        return QString("[ %1 ] LNB").arg(n.index + 1);
      case NodeKind::Satellite:
        return QString("[ %1 ] %2")
            .arg(n.index + 1)
            .arg(name_text(store_.get<SatelliteRecord>(n.index).name));
      case NodeKind::Carrier: {
        CarrierRecord c = store_.get<CarrierRecord>(n.index);
        std::uint32_t number = n.position + 1;
        // An unnamed carrier shows its 1-based position twice, as "[ 3 ] Carrier_3".
        if (c.name.empty()) return QString("[ %1 ] Carrier_%1").arg(number);
        return QString("[ %1 ] %2").arg(number).arg(name_text(c.name));
      }
      default:
        return QString(kRootTexts[root_row(n.kind)]);
    }
  }
  // Satellites and carriers get the factory-default icon when their record's flag is nonzero. LNBs
  // get the plain record icon, and every other node gets the folder.
  if (role == Qt::DecorationRole) {
    bool factory = false;
    if (n.kind == NodeKind::Satellite)
      factory = store_.get<SatelliteRecord>(n.index).factory_default != 0;
    else if (n.kind == NodeKind::Carrier)
      factory = store_.get<CarrierRecord>(n.index).factory_default != 0;
    else if (n.kind != NodeKind::Lnb)
      return icon(IconId::Folder);
    return icon(factory ? IconId::FactoryDefault : IconId::Record);
  }
  if (role == Qt::ToolTipRole)
    return QString(
        " Right click to get the options menu or \n Under correponding level press F2 to insert a "
        "new item");
  return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every node accepts drops, but only satellite and carrier nodes can be dragged.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  NodeKind kind = node(index).kind;
  if (kind == NodeKind::Satellite || kind == NodeKind::Carrier) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TreeModel::mimeTypes() const { return {kMime}; }

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // Only the first dragged index is carried, as its internal id written in decimal.
  data->setData(kMime, QByteArray::number(static_cast<qulonglong>(indexes.first().internalId())));
  return data;
}

bool TreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                             const QModelIndex& parent) {
  if (!data->hasFormat(kMime)) return false;
  auto id = static_cast<quintptr>(data->data(kMime).toULongLong());
  // Find the dragged node again from its id.
  QModelIndex source;
  auto kind = static_cast<NodeKind>(id & 0xF);
  auto value = static_cast<std::uint32_t>(id >> 4);
  if (kind == NodeKind::Satellite) source = index_of(NodeKind::Satellite, value);
  // A carrier id holds a position in the order. A position beyond the current map is not looked up
  // and leaves source invalid, so no signal is sent.
  if (kind == NodeKind::Carrier && value < satellite_of_position_.size()) {
    std::uint32_t s = satellite_of_position_[value];
    source = carrier_index(s, value - first_carrier_[s]);
  }
  QModelIndex target = parent;
  // When row equals the parent's child count (below its last child), index() returns an invalid
  // index, so target becomes invalid rather than the parent.
  if (row >= 0) target = index(row, 0, parent);  // dropped between rows: the row below
  if (source.isValid()) emit nodeDropped(source, target);
  return false;  // the editor window changes the store and refreshes the tree
}

}  // namespace ostra::ui
