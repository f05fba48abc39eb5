#pragma once

class QApplication;

namespace stickwell {

// Registers the Tahoma of fonts-wine (the fixed layouts were drawn for its metrics) and loads
// Qt's French translation so standard buttons read "Oui", "Non", "Annuler".
void SetUpQtEnvironment(QApplication& app);

}  // namespace stickwell
