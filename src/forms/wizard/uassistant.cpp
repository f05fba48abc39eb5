/*
 * Configuration wizard dialog. It shows two fixed choice pages (control type, then speed) and one
 * picture page per WizardPage read from the data folder; a WizardModel decides which page shows
 * and which label waits for a key. Every model change calls Refresh, which redraws the dialog from
 * the model. While the dialog is open, a CaptureTargetScope sends the main window's captures to
 * the model, and done() gives them back. On the last step, ApplyWizard writes every target through
 * stickwell::ApplyWizard and the main window redraws its tabs.
 */
#include "forms/wizard/uassistant.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ansi.h"
#include "common/files.h"
#include "common/text.h"
#include "core/target_profile.h"
#include "core/wizard_apply.h"
#include "forms/main/picture_area.h"
#include "forms/main/umain.h"
#include "forms/main/window_placement.h"
#include "platform/qt/codec.h"

namespace stickwell {

namespace {

// Fixed dialog size; the bottom bar takes 41 pixels, so the pages get 352 - 41 = 311.
constexpr int kWidth = 602;
constexpr int kHeight = 352;
constexpr int kBarHeight = 41;
constexpr int kIllustrationLeft = 30;

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace

// The page name is kept for Sheet(), which finds the sheet of the model's current page.
TMyTabSheet::TMyTabSheet(const WizardPage& page, QWidget* parent)
    : QWidget(parent), name_(page.name) {
  setObjectName(ToQString(page.name));
  area = new PictureArea(QString(), true, this);
  area->setObjectName(QStringLiteral("pnlPicture"));
  area->SetTransparent(page.transparentPicture);
}

void TMyTabSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The picture sits centred horizontally and against the bottom edge of the sheet.
  area->move((width() - PictureArea::kWidth) / 2, height() - PictureArea::kHeight);
}

TFAssistant::TFAssistant(TFMain& main, WizardPages pages) : QDialog(&main), main_(main) {
  const ProgramSettings& s = main.settings();
  FrontendTab& frontend = main.frontend();
  RetroArchTab& retroArch = main.retroArch();
  MameTokens& tokens = main.mameTokens();
  // Eight checks the model uses to test or convert a captured code, one key and one joystick check
  // per target. The lambdas hold references into the main window, which outlives this modal child
  // dialog.
  WizardChecks checks{[&frontend](int& c) { return frontend.CheckHyperSpinKey(c); },
                      [&frontend](int& c) { return frontend.CheckHyperSpinJoystick(c); },
                      [&frontend](int& c) { return frontend.RocketLauncherKeyToValue(c); },
                      [&frontend](int& c) { return frontend.RocketLauncherJoyToValue(c); },
                      [&retroArch](int& c) { return retroArch.RetroArchKeyToValue(c); },
                      [&retroArch](int& c) { return retroArch.RetroArchJoyToValue(c); },
                      [&tokens](int& c) { return tokens.MameKeyToToken(c); },
                      [&tokens](int& c) { return tokens.MameJoyToToken(c); }};
  // Built before FormCreate, which reads the model's pages and binds its changed callback.
  model_ = std::make_unique<WizardModel>(captureHost_, Hook(), main.boxes(), std::move(checks),
                                         std::move(pages), s.nbPlayers, s.remap, s.escKey);
  FormCreate();
}

TFAssistant::~TFAssistant() {
  // Gives the capture route back to the main window even when done() was never reached.
  route_.reset();
}

// False only when the pages could not be read (the error is shown); true whether the user finished
// or closed the wizard.
bool TFAssistant::Execute(TFMain& main) {
  WizardPages pages;
  try {
    pages = CreateWizardPages(main.paths().dataDir, main.settings().nbPlayers);
  } catch (const FileError& e) {
    main.boxes().Error(OpenErrorText(e));
    return false;
  } catch (const std::exception& e) {  // a count past its limit, a label place that is no number
    main.boxes().Error(Ansi("Assistant.ini : ") + e.what());
    return false;
  }
  TFAssistant dialog(main, std::move(pages));
  dialog.exec();
  return true;
}

void TFAssistant::FormCreate() {
  setObjectName(QStringLiteral("TFAssistant"));
  setWindowTitle(QStringLiteral("Assistant"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kWidth, kHeight);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->tabBar()->hide();  // pages change only through the buttons
  PageControl->setDocumentMode(true);
  PageControl->setGeometry(0, 0, kWidth, kHeight - kBarHeight);

  tabControl = new QWidget;
  tabControl->setObjectName(QStringLiteral("tabControl"));
  gbControl = new QGroupBox(Text("Type de contrôle"), tabControl);
  gbControl->setObjectName(QStringLiteral("gbControl"));
  auto* controls = new QVBoxLayout(gbControl);
  rbControlBorne = new QRadioButton(QStringLiteral("Borne 6 boutons"), gbControl);
  rbControlManette = new QRadioButton(QStringLiteral("Manette type Xbox/Playstation"), gbControl);
  RbControlAutre = new QRadioButton(QStringLiteral("Autre"), gbControl);
  for (QRadioButton* rb : {rbControlBorne, rbControlManette, RbControlAutre})
    controls->addWidget(rb);
  rbControlBorne->setChecked(true);
  gbControl->setFixedSize(250, 110);
  PageControl->addTab(tabControl, QStringLiteral("tabControl"));

  tabConfig = new QWidget;
  tabConfig->setObjectName(QStringLiteral("tabConfig"));
  gbConfig = new QGroupBox(tabConfig);
  gbConfig->setObjectName(QStringLiteral("gbConfig"));
  auto* speeds = new QVBoxLayout(gbConfig);
  rbConfigRapide = new QRadioButton(QStringLiteral("Configuration rapide"), gbConfig);
  rbConfigHyperRapide = new QRadioButton(QStringLiteral("Configuration Hyper rapide"), gbConfig);
  speeds->addWidget(rbConfigRapide);
  speeds->addWidget(rbConfigHyperRapide);
  rbConfigHyperRapide->setChecked(true);
  gbConfig->setFixedSize(250, 80);
  PageControl->addTab(tabConfig, QStringLiteral("tabConfig"));

  // Distinct error texts only, so a picture shared by several pages is reported once; they are
  // shown together after the first Refresh.
  std::vector<std::string> unreadable;
  for (const WizardPage& page : model_->pages().pages) {
    auto* sheet = new TMyTabSheet(page, PageControl);
    PageControl->addTab(sheet, ToQString(page.name));
    sheets_.push_back(sheet);
    std::string error;
    if (!sheet->area->Load(page.picturePath, error) &&
        std::find(unreadable.begin(), unreadable.end(), error) == unreadable.end())
      unreadable.push_back(error);
  }

  // The illustration of the choice pages, over the page control.
  pnlWizard = new QWidget(this);
  pnlWizard->setObjectName(QStringLiteral("pnlWizard"));
  imgWizard = new QLabel(pnlWizard);
  imgWizard->setObjectName(QStringLiteral("imgWizard"));
  QPixmap illustration(QString::fromStdString(HostPath(main_.paths().dataDir + "img\\wizard.png")));
  // Without its picture the choice pages keep their layout.
  imgWizard->resize(illustration.isNull() ? QSize(150, 250) : illustration.size());
  if (!illustration.isNull()) imgWizard->setPixmap(illustration);
  pnlWizard->resize(imgWizard->size());
  const int area = kHeight - kBarHeight;
  // Centred vertically in the page area: a 250-high picture gives (311 - 250) / 2 = 30.
  pnlWizard->move(kIllustrationLeft, (area - pnlWizard->height()) / 2);
  LayOutChoicePage(gbControl);
  LayOutChoicePage(gbConfig);

  // The bottom bar.
  btnFermer = new QPushButton(QStringLiteral("Fermer"), this);
  btnFermer->setObjectName(QStringLiteral("btnFermer"));
  btnFermer->setGeometry(8, kHeight - kBarHeight + 8, 75, 25);
  btnSuivant = new QPushButton(Text("Suivant >>"), this);
  btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
  // Right-aligned with an 8-pixel margin: x = 602 - 8 - 85 = 509; Précédent sits 6 pixels left of
  // it, at 418.
  btnSuivant->setGeometry(kWidth - 8 - 85, kHeight - kBarHeight + 8, 85, 25);
  btnPrecedent = new QPushButton(Text("<< Précédent"), this);
  btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
  btnPrecedent->setGeometry(kWidth - 8 - 85 - 6 - 85, kHeight - kBarHeight + 8, 85, 25);
  btnPrecedent->setEnabled(false);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  QFont bold = font();
  bold.setBold(true);
  lblStatus->setFont(bold);
  lblStatus->setAlignment(Qt::AlignCenter);
  // Fills the space from x 90, just after Fermer (which ends at 83), to 6 pixels short of
  // Précédent: width 418 - 96 = 322.
  lblStatus->setGeometry(90, kHeight - kBarHeight, btnPrecedent->x() - 96, kBarHeight);
  captureHost_.Attach(lblStatus, main_.TimerJoy);
  // Return must not press a button by itself while no label waits for a key.
  for (QPushButton* b : {btnFermer, btnPrecedent, btnSuivant}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  connect(btnFermer, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSuivant, &QPushButton::clicked, this, &TFAssistant::btnSuivantClick);
  connect(btnPrecedent, &QPushButton::clicked, this, &TFAssistant::btnPrecedentClick);
  connect(PageControl, &QTabWidget::currentChanged, this, &TFAssistant::PageControlChange);

  // Any model step (next, back, capture) redraws the dialog.
  model_->changed = [this] { Refresh(); };
  // The capture route is the wizard's while it is open; the scope gives it back.
  route_ = std::make_unique<CaptureTargetScope>(main_.capture(), *model_);
  // First draw: the control page, the button text and Précédent's state.
  Refresh();

  if (!unreadable.empty()) {
    std::string text;
    for (const std::string& e : unreadable) text += (text.empty() ? "" : "\r") + e;
    main_.boxes().Error(text);
  }
}

void TFAssistant::LayOutChoicePage(QGroupBox* box) {
  // Centred in the space right of the illustration.
  const int left = pnlWizard->width() + 2 * kIllustrationLeft;
  const int area = kHeight - kBarHeight;
  box->move(left + (kWidth - left - box->width()) / 2, (area - box->height()) / 2);
}

// Null when no sheet was made for that name; Refresh then stays on a choice page.
TMyTabSheet* TFAssistant::Sheet(const std::string& name) {
  for (TMyTabSheet* s : sheets_)
    if (SameText(s->pageName(), name)) return s;
  return nullptr;
}

// The control page by default, the config page when the model says so, and the current page's
// sheet when one exists. That sheet's labels are rebound so a click starts a capture of that
// label's index.
void TFAssistant::Refresh() {
  QWidget* shown = tabControl;
  if (model_->shown() == WizardModel::Shown::Config) shown = tabConfig;
  if (WizardPage* page = model_->page()) {
    if (TMyTabSheet* sheet = Sheet(page->name)) {
      shown = sheet;
      sheet->area->ShowLabels(page->labels, [this](int i) { model_->StartCapture(i); });
    }
  }
  // Switching only when needed keeps currentChanged from firing for nothing.
  if (PageControl->currentWidget() != shown) PageControl->setCurrentWidget(shown);
  btnSuivant->setText(model_->finishing() ? QStringLiteral("Terminer") : Text("Suivant >>"));
  btnPrecedent->setEnabled(model_->precedentEnabled());
  // Called directly because currentChanged does not fire when the page stayed the same.
  PageControlChange();
}

void TFAssistant::PageControlChange() {
  QWidget* w = PageControl->currentWidget();
  pnlWizard->setVisible(w == tabControl || w == tabConfig);
}

void TFAssistant::btnSuivantClick() {
  // The radio choices are copied into the model before each step; Borne is taken when neither
  // other button is checked.
  model_->control = rbControlManette->isChecked() ? WizardControl::Manette
                    : RbControlAutre->isChecked() ? WizardControl::Autre
                                                  : WizardControl::Borne;
  model_->speed = rbConfigRapide->isChecked() ? WizardSpeed::Rapide : WizardSpeed::HyperRapide;
  // When SuivantClick returns false, the wizard applies.
  if (!model_->SuivantClick()) ApplyWizard();
}

void TFAssistant::btnPrecedentClick() {
  model_->PrecedentClick();
}

void TFAssistant::ApplyWizard() {
  // No capture and no button may act on the model while the targets are written.
  model_->StopCapture();
  btnFermer->setEnabled(false);
  btnPrecedent->setEnabled(false);
  btnSuivant->setEnabled(false);
  // The dialog itself is passed as the progress host, so layout saves report to its status label.
  WizardTargets targets{main_.mame(),       main_.retroArch(), main_.frontend(),
                        main_.mameTokens(), main_.boxes(),     *this};
  stickwell::ApplyWizard(model_->pages(), model_->control, model_->speed,
                         main_.settings().nbPlayers, model_->clearKey(), targets);
  main_.RefreshTabs();
  accept();
}

void TFAssistant::ShowProgress(const std::string& text) {
  captureHost_.SetStatusText(text);
}

void TFAssistant::Busy(bool on) {
  main_.Busy(on);
}

bool TFAssistant::BuildMameDbInDialog() {
  return main_.BuildMameDbInDialog();
}

// Escape is swallowed, so it neither closes the dialog nor rejects it; only Fermer or the title
// bar button does.
void TFAssistant::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFAssistant::showEvent(QShowEvent* event) {
  // Placed before the base showEvent maps the window, as CentreOverOwner requires.
  CentreOverOwner(*this);
  QDialog::showEvent(event);
}

void TFAssistant::done(int result) {
  // Each way out (accept, reject, the close button) stops the capture and gives the route back
  // before the dialog ends.
  if (model_) model_->StopCapture();
  route_.reset();
  QDialog::done(result);
}

}  // namespace stickwell
