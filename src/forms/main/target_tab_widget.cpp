/*
 * Builds one target tab's page: the system and player lists, the save, advanced and add/delete
 * buttons, and the picture area. The page plugs itself into the TargetTab model by handing it the
 * PictureArea and a changed callback. From then on every model change comes back through Refresh.
 * User actions go the other way, from the window's slots through SystemClick, PlayerClick,
 * ApplyClick and AdvancedClick into the model. refreshing_ makes clicks that arrive while Refresh
 * rewrites the lists do nothing. The optional buttons stay null when not asked for, and Refresh
 * checks each before use.
 */
#include "forms/main/target_tab_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/advanced_config.h"
#include "core/mame_tab.h"
#include "forms/dialogs/uadvancedconfig.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {
// Small drawn icons for the add and delete buttons.
QIcon SignIcon(bool plus) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(plus ? QColor(0, 128, 0) : QColor(192, 0, 0), 2));
  // A horizontal bar, with a vertical bar added for the plus sign.
  p.drawLine(2, 6, 10, 6);
  if (plus) p.drawLine(6, 2, 6, 10);
  return QIcon(pm);
}
}  // namespace

TargetTabWidget::TargetTabWidget(TargetTab& tab, CaptureController& capture,
                                 const QString& pictureCaption, bool pictureCentred,
                                 bool advancedButton, bool mameButtons, QWidget* parent)
    : QWidget(parent), tab_(tab), capture_(capture) {
  lblSysteme = new QLabel(QStringLiteral("Système"), this);
  lblSysteme->move(8, 12);
  lblSysteme->adjustSize();
  cbSysteme = new QComboBox(this);
  cbSysteme->setGeometry(56, 8, 185, 21);
  cbSysteme->setMaxVisibleItems(20);
  lblJoueur = new QLabel(QStringLiteral("Joueur"), this);
  lblJoueur->move(252, 12);
  lblJoueur->adjustSize();
  cbPlayer = new QComboBox(this);
  cbPlayer->setGeometry(292, 8, 45, 21);
  btnApply = new QPushButton(QStringLiteral("Sauvegarder"), this);
  QFont bold = btnApply->font();
  bold.setBold(true);
  btnApply->setFont(bold);
  btnApply->setGeometry(346, 6, 90, 25);
  // Disabled until the first Refresh copies saveEnabled from the model.
  btnApply->setEnabled(false);
  if (advancedButton) {
    btnAdvanced = new QPushButton(QStringLiteral("Config Avancée"), this);
    btnAdvanced->setGeometry(442, 6, 90, 25);
    btnAdvanced->setEnabled(false);
    connect(btnAdvanced, &QPushButton::clicked, this, &TargetTabWidget::AdvancedClick);
  }
  if (mameButtons) {
    btnAddSystem = new QPushButton(this);
    btnAddSystem->setIcon(SignIcon(true));
    btnAddSystem->setGeometry(538, 6, 23, 25);
    btnAddSystem->setToolTip(QStringLiteral("Ajouter un système"));
    btnAddSystem->setEnabled(false);
    btnDelSystem = new QPushButton(this);
    btnDelSystem->setIcon(SignIcon(false));
    btnDelSystem->setGeometry(562, 6, 23, 25);
    btnDelSystem->setToolTip(QStringLiteral("Supprimer le système"));
    btnDelSystem->setEnabled(false);
  }
  picture = new PictureArea(pictureCaption, pictureCentred, this);
  // The model loads pictures through this area and calls changed after each update. The page must
  // therefore outlive these hooks, or have them cleared, as the window's FormClose does.
  tab_.picture = picture;
  tab_.changed = [this] { Refresh(); };
}

void TargetTabWidget::SystemClick() {
  // A list event while Refresh rewrites the list is not a user's pick.
  if (refreshing_) return;
  SystemClickAt(cbSysteme->currentIndex());
}

void TargetTabWidget::SystemClickAt(int index) {
  QApplication::setOverrideCursor(Qt::WaitCursor);  // until the load ends, also on failure
  tab_.SystemPicked(index);
  QApplication::restoreOverrideCursor();
}

void TargetTabWidget::PlayerClick() {
  if (!refreshing_) tab_.ShowPlayerLabels(cbPlayer->currentIndex());
}

void TargetTabWidget::ApplyClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The argument is passed straight to TargetTab::Save, and its meaning is defined there.
  tab_.Save(true);
  QApplication::restoreOverrideCursor();
}

void TargetTabWidget::AdvancedClick() {
  // The button can also be clicked on a tab that has lost its advanced functions since the last
  // Refresh; such a click does nothing.
  if (!tab_.AdvancedAvailable()) return;
  // An open capture would otherwise take the keys meant for the dialog.
  capture_.StopBindingCapture();
  std::vector<AdvancedRow> rows = tab_.AdvancedRows();
  // The rows are edited in place. They go back to the model only when the dialog returns true.
  if (ShowAdvancedConfig(window(), tab_.context(), rows, tab_.AdvancedKeyConverter(),
                         tab_.AdvancedJoystickConverter()))
    tab_.StoreAdvancedRows(rows);
}

void TargetTabWidget::Refresh() {
  refreshing_ = true;
  // The list is rebuilt only when the number of systems differs. An unchanged count keeps the
  // existing entries and only moves the selection.
  if (cbSysteme->count() != static_cast<int>(tab_.systems.size())) {
    cbSysteme->clear();
    for (const SystemEntry& e : tab_.systems) cbSysteme->addItem(ToQString(e.libelle));
  }
  cbSysteme->setCurrentIndex(tab_.selectedIndex);
  QStringList players;
  for (const std::string& p : tab_.playerItems) players << ToQString(p);
  QStringList current;
  for (int i = 0; i < cbPlayer->count(); ++i) current << cbPlayer->itemText(i);
  // The player list is compared entry by entry and rebuilt only on a change, so an unchanged list
  // keeps its widget state.
  if (current != players) {
    cbPlayer->clear();
    cbPlayer->addItems(players);
  }
  // Index -1 clears the selection when there are no players.
  cbPlayer->setCurrentIndex(players.isEmpty() ? -1 : tab_.selectedPlayer);
  btnApply->setEnabled(tab_.saveEnabled);
  if (btnAdvanced) btnAdvanced->setEnabled(tab_.AdvancedAvailable());
  // Only the user's own systems, those of MamePerso.ini, can be deleted.
  if (btnDelSystem) {
    auto* mame = dynamic_cast<MameTab*>(&tab_);
    // For example, with 10 built-in systems and 12 in all, only loaded indices 10 and 11 enable
    // the button. An index past the list also leaves it disabled.
    btnDelSystem->setEnabled(mame && mame->loadedIndex >= mame->builtInCount() &&
                             mame->loadedIndex < static_cast<int>(mame->systems.size()));
  }
  picture->SetTransparent(tab_.transparentPicture);
  // A target that cannot save yet takes no captures either.
  picture->ShowLabels(tab_.labels, [this](int i) {
    if (tab_.CanSave()) capture_.StartBindingCapture(tab_, i);
  });
  refreshing_ = false;
}

void TargetTabWidget::LayOut() {
  // For example, a page 592 wide gives a margin of 8. At a height of 380, the area's top is then
  // at 380 − 8 − 300 = 72.
  int margin = (width() - PictureArea::kWidth) / 2;
  picture->move(margin, height() - margin - PictureArea::kHeight);
}

void TargetTabWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

}  // namespace stickwell
