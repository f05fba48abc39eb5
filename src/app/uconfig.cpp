/*
 * Builds the settings dialog by hand at fixed pixel positions, loads the stored entries into it
 * and saves them on OK. The constructor places the widgets and wires their signals before
 * FormCreate loads the values, so loading the remap state already runs ckRemapClick. OK checks the
 * entries with CheckConfigEntries, writes them with WriteConfigEntries and only then accepts. Any
 * error is shown through boxes_ and the dialog stays open. The folder picker is a replaceable
 * function, which is the file dialog by default.
 */
#include "app/uconfig.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "common/ansi.h"
#include "common/files.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {
// The file dialog answers an empty string when cancelled.
std::optional<QString> PickWithDialog(QWidget* parent, const QString& start) {
  QString dir = QFileDialog::getExistingDirectory(parent, QString(), start);
  if (dir.isEmpty()) return std::nullopt;
  return dir;
}
}  // namespace

TFConfig::TFConfig(const ProgramPaths& paths, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), paths_(paths), boxes_(boxes), picker_(PickWithDialog) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(259, 157);

  Label1 = new QLabel(QStringLiteral("Dossier DevuDed"), this);
  Label1->move(8, 20);
  Label1->adjustSize();

  edtDevuDedPath = new QLineEdit(this);
  edtDevuDedPath->setGeometry(115, 17, 136, 21);
  edtDevuDedPath->setObjectName(QStringLiteral("edtDevuDedPath"));
  // btnDir sits on the right end of the edit box; keep the text clear of it.
  edtDevuDedPath->setTextMargins(0, 0, 251 - 232, 0);

  btnDir = new QPushButton(QStringLiteral("..."), this);
  btnDir->setGeometry(232, 19, 17, 17);
  btnDir->setAutoDefault(false);
  btnDir->raise();

  lblNbJoueurs = new QLabel(QStringLiteral("Nombre de joueurs "), this);
  lblNbJoueurs->move(8, 47);
  lblNbJoueurs->adjustSize();

  ckRemap = new QCheckBox(QStringLiteral("Remapper les touches pour HyperSpin"), this);
  ckRemap->setGeometry(8, 72, 201, 17);
  // The third state stands for a remap not chosen yet.
  ckRemap->setTristate(true);

  ckDesactivateXpadder = new QCheckBox(QStringLiteral("Désactiver Xpadder (conseillé)"), this);
  ckDesactivateXpadder->setGeometry(24, 96, 169, 17);
  ckDesactivateXpadder->setChecked(true);
  ckDesactivateXpadder->setEnabled(false);

  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setGeometry(95, 124, 75, 25);
  btnOk->setDefault(true);

  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setGeometry(176, 124, 75, 25);
  btnCancel->setAutoDefault(false);

  connect(btnDir, &QPushButton::clicked, this, &TFConfig::btnDirClick);
  // A change of state made by the program counts as a click, as on Windows.
  connect(ckRemap, &QCheckBox::stateChanged, this, &TFConfig::ckRemapClick);
  connect(btnOk, &QPushButton::clicked, this, &TFConfig::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  FormCreate();
}

void TFConfig::FormCreate() {
  setWindowTitle(QStringLiteral("Stickwell"));

  players = new QSpinBox(this);
  players->setObjectName(QStringLiteral("players"));
  players->setRange(1, 16);
  players->setSingleStep(1);
  players->setValue(2);
  // Centres the 21-high spin box on the label: a label 13 high gives 47 + (13 - 21) / 2 = 43.
  int top = lblNbJoueurs->y() + (lblNbJoueurs->height() - 21) / 2;
  players->setGeometry(edtDevuDedPath->x(), top, 57, 21);

  ConfigEntries e = ReadConfigEntries(paths_);
  edtDevuDedPath->setText(ToQString(e.novoPath));
  players->setValue(e.nbPlayers);
  Qt::CheckState state = e.remap == 0   ? Qt::Unchecked
                         : e.remap == 1 ? Qt::Checked
                                        : Qt::PartiallyChecked;
  ckRemap->setCheckState(state);
  // Must follow setCheckState. ckRemapClick, run by that change, forces this box checked, and the
  // stored value must then win.
  ckDesactivateXpadder->setChecked(e.delXpadder);
}

void TFConfig::ckRemapClick() {
  ckDesactivateXpadder->setChecked(true);
  // Any remap change re-checks the Xpadder box; the user can uncheck it only while remap is fully
  // checked.
  ckDesactivateXpadder->setEnabled(ckRemap->checkState() == Qt::Checked);
}

void TFConfig::btnDirClick() {
  QString start = QString::fromStdString(HostPath("C:\\"));
  if (!QDir(start).exists()) start = QDir::rootPath();
  if (std::optional<QString> dir = picker_(this, start))
    edtDevuDedPath->setText(ToQString(WindowsPath(dir->toStdString())));
}

void TFConfig::btnOkClick() {
  ConfigEntries e;
  e.novoPath = FromQString(edtDevuDedPath->text());
  e.nbPlayers = players->value();
  e.remap = ckRemap->checkState() == Qt::Checked     ? 1
            : ckRemap->checkState() == Qt::Unchecked ? 0
                                                     : kRemapNotChosen;
  e.delXpadder = ckDesactivateXpadder->isChecked();
  // An invalid entry is reported and the dialog stays open for a correction.
  if (std::optional<std::string> error = CheckConfigEntries(e)) {
    boxes_.Error(*error);
    return;
  }
  try {
    WriteConfigEntries(paths_, e);
  } catch (const FileError& err) {
    boxes_.Error(Ansi("Impossible d'enregistrer les réglages dans ") + err.path() + " : " +
                 err.reason());
    return;
  }
  accept();
}

}  // namespace stickwell
