// TFJoyId: the joystick identifier dialog, a grid of the controller models the registry knows,
// whether each is attached and its identifier, changed with an up-down beside the cell. Its
// model is JoystickIds; OK writes the identifiers itself.
#pragma once

#include <QDialog>

#include "core/joystick_ids.h"
#include "core/live_objects.h"

class QPushButton;
class QTableWidget;
class QToolButton;

namespace stickwell {

// Two stacked arrow buttons, as Windows' up-down control; the position is the model's.
class JoyIdUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit JoyIdUpDown(QWidget* parent);
  QToolButton* btnUp = nullptr;
  QToolButton* btnDown = nullptr;

 signals:
  void clicked(int step);
};

class TFJoyId : public QDialog {
  Q_OBJECT

 public:
  TFJoyId(QWidget* parent, Registry& registry, JoystickList& joysticks, MessageBoxes& boxes);

  JoystickIds& model() { return model_; }

  QTableWidget* SG = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  JoyIdUpDown* UpDown = nullptr;

 public slots:
  void SGSelectCell(int column, int row);
  void UpDownClick(int step);
  void btnOkClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void Refresh();
  // Beside the selected identifier cell while it is in view; hidden for any other cell.
  void PlaceUpDown();

  JoystickIds model_;
  Counted counted_;
};

}  // namespace stickwell
