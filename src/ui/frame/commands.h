// The command numbers of menus, toolbar and keys. The frame handles its own and passes
// every other one to the active editor window.
#pragma once

namespace ostra::ui::cmd {

enum : int {
  Import = 15, UrtMenu = 16, Merge = 17,
  New = 40001, Open = 40002, Save = 40003, Exit = 40004, Close = 40011,
  Edit = 40012, Add = 40013, Delete = 40014, Upload = 40017, DataFromStb = 40018,
  Settings = 40020, About = 40021, MoveUp = 40023, MoveDown = 40024, Move = 40028,
  PressTv = 40029, PressRadio = 40030, PressTvRadio = 40031, MergeBin = 40034,
  SdbInformation = 40035, ImportSatcoDx = 40036, Insert = 40037, ExpandCollapse = 40038,
  MergeSdx = 40039, Sort = 40040, UndoSorting = 40042, DefaultValues = 40045, SaveAs = 40046,
  FactoryDefault = 40047, Swap = 40048, Recent1 = 40051, Recent4 = 40054, Tarlo = 40059,
  SdbUpload = 40060, SingleImage = 40069, MultipleImage = 40070, InvertSelection = 40075,
  DetailedInformation = 40122, ChangeCarrier = 40123, Colour = 40124, InvertRecords = 40130,
  ImportDvb2000 = 40136, SelectAll = 40232, TextExport = 40262, MergeDvb = 40263, MergeDat = 40264,
  Compression = 40265, ImportLyngsat = 40266, Decimal = 40270, Hex = 40271, ServiceView = 40272,
  CarrierView = 40273, Bin2Urt = 40284, Contents = 40285,
  // Beyond the receiver program's own commands.
  Undo = 40300, Redo = 40301,
};

}  // namespace ostra::ui::cmd
