// icon-sizes: writes each image of a Windows .ico file as a PNG in the freedesktop icon theme's layout,
// DIR/WxH/apps/NAME.png, so that the installed icons are the program's own icon at every size it has.
//   icon-sizes ICON.ico DIR NAME
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: icon-sizes ICON.ico DIR NAME\n", stderr);
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
  QString dir = QString::fromLocal8Bit(argv[2]);
  QString name = QString::fromLocal8Bit(argv[3]);
  int written = 0;
  do {
    QImage image = reader.read();
    if (image.isNull()) {
      fprintf(stderr, "icon-sizes: %s: %s\n", argv[1], qPrintable(reader.errorString()));
      return 1;
    }
    QString size = QString("%1x%2").arg(image.width()).arg(image.height());
    QString folder = dir + "/" + size + "/apps";
    if (!QDir().mkpath(folder) || !image.save(folder + "/" + name + ".png", "PNG")) {
      fprintf(stderr, "icon-sizes: cannot write %s\n", qPrintable(folder));
      return 1;
    }
    written++;
  } while (reader.jumpToNextImage());
  printf("icon-sizes: %d sizes written to %s\n", written, argv[2]);
  return 0;
}
