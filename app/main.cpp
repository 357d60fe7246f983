#include "app/PSFor.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    PSFor window;
    window.centreOnScreen();
    window.Show();
    return application.exec();
}
