// TFConfig: the settings dialog shown at start-up when the settings are incomplete.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "common/message_boxes.h"
#include "common/program_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace stickwell {

class TFConfig : public QDialog {
  Q_OBJECT

 public:
  // Picks a host folder starting at the given host folder; nothing when cancelled.
  using FolderPicker = std::function<std::optional<QString>(QWidget*, const QString&)>;

  TFConfig(const ProgramPaths& paths, MessageBoxes& boxes, QWidget* parent = nullptr);
  void SetFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }

  QLabel* Label1 = nullptr;
  QLineEdit* edtDevuDedPath = nullptr;
  QPushButton* btnDir = nullptr;
  QLabel* lblNbJoueurs = nullptr;
  QSpinBox* players = nullptr;
  QCheckBox* ckRemap = nullptr;
  QCheckBox* ckDesactivateXpadder = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  void btnDirClick();
  void ckRemapClick();
  void btnOkClick();

 private:
  void FormCreate();

  ProgramPaths paths_;
  MessageBoxes& boxes_;
  FolderPicker picker_;
};

}  // namespace stickwell
