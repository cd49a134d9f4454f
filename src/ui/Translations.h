#pragma once

class QCoreApplication;

namespace tunovo {

// Puts Qt's own texts (the save dialog and its questions) in the user's language, as the system's
// dialogs were on the original platform. Returns false when no catalogue matches the locale.
bool installQtTranslations(QCoreApplication &application);

} // namespace tunovo
