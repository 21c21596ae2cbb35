// The editor's record list: the LNBs, satellites, carriers or services the selected
// tree node stands for. Rows map to record indexes (or, for services, to positions in
// the channel order); cell texts and row colours are read from the working store when
// a row is painted, so a list of 65535 services costs one index array.
#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <vector>

#include "database/context.h"
#include "database/field_checks.h"
#include "database/service_order.h"
#include "ui/frame/list_colours.h"

namespace ostra::ui {

enum class ListMode { Empty, Lnbs, Satellites, Carriers, Services };

class RecordListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  RecordListModel(DatabaseContext& context, const ListColours& colours, const NumberView& view,
                  QObject* parent = nullptr);

  ListMode mode() const { return mode_; }
  void show_empty();
  void show_lnbs();
  void show_satellites();
  // All carriers (storage order), or the carriers of one satellite (carrier order).
  void show_all_carriers();
  void show_satellite_carriers(std::uint32_t satellite);
  // False after the store's message when the list cannot be built.
  bool show_services(ServiceListKind kind, std::uint32_t record, ServiceFilter filter);
  // Rebuilds the current list from the store (after an edit).
  void reload();
  // The number view changed: new PID titles and texts.
  void redisplay();

  // The record index of a row (LNB, satellite, carrier or service index).
  std::uint32_t record_of_row(int row) const;
  const ServiceList* service_list() const { return services_ ? &*services_ : nullptr; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  QString cell_text(int row, int column) const;
  QStringList column_titles() const;

 signals:
  // Services dragged in the list were dropped on target_row.
  void rowsDropped(int target_row);

 private:
  void set_rows(ListMode mode, std::vector<std::uint32_t> rows);
  bool satellite_active(std::uint32_t satellite) const;

  DatabaseContext& context_;
  const ListColours& colours_;
  const NumberView& view_;
  ListMode mode_ = ListMode::Empty;
  std::vector<std::uint32_t> rows_;
  std::optional<ServiceList> services_;
  // What the list shows, to rebuild it.
  std::optional<std::uint32_t> carrier_satellite_;
  // The service last read: a row's cells are painted one after the other.
  mutable std::uint32_t cached_service_ = ~0u;
  mutable std::uint64_t cached_generation_ = ~0ull;
  mutable ServiceRecord cached_record_;
  const ServiceRecord& service_record(std::uint32_t service) const;
};

}  // namespace ostra::ui
