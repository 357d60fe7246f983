/*
 * Sets up the Qt application and its language, shows the main window centred, then runs the event
 * loop.
 */
#include "app/InterfaceLanguage.h"
#include "app/PSFor.h"
#include "forms/ClipboardMirror.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InterfaceLanguage::install(application);
    forms::ClipboardMirror clipboard;
    PSFor window;
    window.centreOnScreen();
    window.Show();
    return application.exec();
}
