// Start-up: the application, its two windows, the event loop.

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "about.h"
#include "frminfo.h"
#include "frmmain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The application's title, which desktops show for the program (window
  // class, task manager). Not the display name: Qt would append that to
  // every window's caption, and the About window's caption is its own.
  QApplication::setApplicationName(TfrmMain::ProgramTitle());
  QApplication::setApplicationVersion(QString::fromUtf8(orvik::about::kVersion));
  // Lets a desktop match the window to its installed entry and icon (the
  // Wayland application id); the X11 window class is matched by the entry.
  QApplication::setDesktopFileName(QStringLiteral(ORVIK_APP_ID));

  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/pictures/icon_%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  // The percentage of a run uses the user's decimal separator, read once.
  orvik::SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());

  // Both windows live until the event loop returns. Closing the main window
  // ends the loop; the About window, hidden, does not keep it running.
  TfrmMain main_window;
  frmMain = &main_window;
  TfrmInfo info_window;
  frmInfo = &info_window;

  // A folder given as the first argument (Qt has taken out its own).
  if (argc > 1) frmMain->OpenWith(argv[1]);
  frmMain->show();
  return QApplication::exec();
}
