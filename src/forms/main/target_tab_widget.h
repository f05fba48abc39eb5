// The page of one target tab: system and player lists, "Sauvegarder", the picture area.
#pragma once

#include <QWidget>

#include "core/capture.h"
#include "forms/main/picture_area.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace stickwell {

class TargetTabWidget : public QWidget {
  Q_OBJECT

 public:
  TargetTabWidget(TargetTab& tab, CaptureController& capture, const QString& pictureCaption,
                  bool pictureCentred, bool advancedButton, bool mameButtons, QWidget* parent);
  // Redraws from the model.
  void Refresh();
  // What the tab's system list, player list and "Sauvegarder" do (the window names them).
  void SystemClick();
  // The same for a system the window picks (one just added, the first after a deletion).
  void SystemClickAt(int index);
  void PlayerClick();
  void ApplyClick();
  // "Config Avancée": the advanced dialog over the tab's list of functions.
  void AdvancedClick();
  // Lays the picture area out: centred, its bottom margin equal to its side margin.
  void LayOut();

  QLabel* lblSysteme = nullptr;
  QComboBox* cbSysteme = nullptr;
  QLabel* lblJoueur = nullptr;
  QComboBox* cbPlayer = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnAdvanced = nullptr;
  QPushButton* btnAddSystem = nullptr;
  QPushButton* btnDelSystem = nullptr;
  PictureArea* picture = nullptr;
  TargetTab& tab() { return tab_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TargetTab& tab_;
  CaptureController& capture_;
  bool refreshing_ = false;
};

}  // namespace stickwell
