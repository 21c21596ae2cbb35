// The editor's tree: seven root nodes, the LNBs under "LNB Information", satellites
// under "Satellite Information" and each satellite's carriers under it. Labels are read
// from the working store when a node is shown; nothing per node is kept but the
// carrier ranges of the satellites.
#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "database/working_store.h"

namespace ostra::ui {

// The node kinds the editor's commands are decided by.
enum class NodeKind : int {
  AllServices = 1, LnbCategory = 2, SatelliteCategory = 3, Lnb = 4, Satellite = 5, Carrier = 6,
  UserSettings = 7, AllLnbs = 8, AllSatellites = 9, AllCarriers = 10,
};

struct TreeNode {
  NodeKind kind = NodeKind::AllLnbs;
  std::uint32_t index = 0;  // LNB or satellite record; for carriers the carrier record
  std::uint32_t satellite = 0;  // carriers: their satellite
  std::uint32_t position = 0;   // carriers: 0-based position within their satellite
};

class TreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TreeModel(const WorkingStore& store, QObject* parent = nullptr);

  // Re-reads the counts and carrier ranges after the store changed.
  void refresh();

  TreeNode node(const QModelIndex& index) const;
  QModelIndex index_of(NodeKind kind, std::uint32_t record = 0) const;
  QModelIndex carrier_index(std::uint32_t satellite, std::uint32_t position) const;
  std::uint32_t carriers_of(std::uint32_t satellite) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  // A satellite or carrier node was dropped on target (which may be any node).
  void nodeDropped(const QModelIndex& source, const QModelIndex& target);

 private:
  static quintptr make_id(NodeKind kind, std::uint32_t index) {
    return (static_cast<quintptr>(index) << 4) | static_cast<quintptr>(kind);
  }
  const WorkingStore& store_;
  std::uint32_t lnbs_ = 0;
  std::uint32_t satellites_ = 0;
  std::vector<std::uint32_t> first_carrier_;  // per satellite, into the carrier order, + end
  std::vector<std::uint16_t> carrier_order_;
  std::vector<std::uint32_t> satellite_of_position_;
};

}  // namespace ostra::ui
