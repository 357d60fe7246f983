#pragma once
// The interface speaks Chinese, so the standard buttons and dialogs Qt draws (message-box buttons,
// the file dialogs) must too, whatever the desktop's own language is.

class QCoreApplication;
class QTranslator;

namespace InterfaceLanguage {

// Makes Chinese (China) the default locale and installs Qt's own Chinese (simplified)
// translations into the application, which owns them; nullptr when they are not installed on
// this machine, and the standard texts stay English.
QTranslator* install(QCoreApplication& application);

} // namespace InterfaceLanguage
