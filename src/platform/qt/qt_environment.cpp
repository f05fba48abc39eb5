#include "platform/qt/qt_environment.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace stickwell {

namespace {
// Check boxes and radio buttons with the indicator size and label spacing of Windows, so
// captions fit the widths the fixed layouts give them.
class WindowsMetricsStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return 13;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return 3;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};
}  // namespace

void SetUpQtEnvironment(QApplication& app) {
  for (const char* dir : {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine"}) {
    QDir d(QString::fromLatin1(dir));
    // The regular face only: Wine's bold outlines are as thin as the regular ones, so bold
    // italic (the wizard's labels) would draw thin; emboldened by Qt, every bold shows.
    for (const QString& f : d.entryList({QStringLiteral("tahoma.ttf")}, QDir::Files))
      QFontDatabase::addApplicationFont(d.filePath(f));
  }
  QApplication::setStyle(new WindowsMetricsStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);  // 8 points at 96 dpi, the size the layouts were drawn for
  // Wine's Tahoma holds bitmaps drawn for these sizes; its outlines are rough. Without
  // antialiasing FreeType takes the bitmaps, and full hinting gives their whole-pixel advances.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);

  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace stickwell
