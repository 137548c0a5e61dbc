// skingen: renders both programs' button skins, bars, logos and cursors from
// their SVG glyphs. The manifest (skins.txt) has one picture per line:
//
//   <name> <glyph> <style> <width>x<height> [hotX hotY]
//
// style: normal, over, down, dis (a button plate in that state with the glyph
// on it), plain (the glyph alone, scaled to the size), cursor (the glyph
// alone; the hot spot is stored in the PNG's "HotX"/"HotY" text fields) or
// paper (a page template: the picture of paper/<glyph>.svg at full size).
// Buttons and plain pictures go to Skin/, cursors to Cursors/, under the
// lower-cased name: look-ups of resources ignore letter case. Paper
// templates go to Paper/ under the name as written.
//
// A line "@set <folder>" sends the buttons and plain pictures of the lines
// after it to Skin/<folder>/ (lower-cased), the pictures of one program whose
// names the other program uses for other pictures; "@set" alone goes back to
// Skin/.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>
#include <map>

namespace {

struct Plate {
  QColor top, bottom, border;
  double glyphOpacity;
};

Plate PlateFor(const QString& style) {
  if (style == "over") return {QColor(86, 110, 140), QColor(58, 78, 104), QColor(160, 190, 230), 1.0};
  if (style == "down") return {QColor(40, 96, 170), QColor(24, 64, 128), QColor(120, 170, 240), 1.0};
  if (style == "dis") return {QColor(70, 74, 80), QColor(56, 60, 66), QColor(90, 94, 100), 0.35};
  return {QColor(66, 80, 98), QColor(44, 54, 68), QColor(100, 118, 140), 1.0};
}

QImage Render(QSvgRenderer& glyph, const QString& style, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF area(0, 0, size.width(), size.height());
  if (style == "normal" || style == "over" || style == "down" || style == "dis") {
    const Plate plate = PlateFor(style);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, plate.top);
    g.setColorAt(1, plate.bottom);
    QPainterPath path;
    path.addRoundedRect(area.adjusted(1, 1, -1, -1), size.width() * 0.18, size.height() * 0.18);
    p.fillPath(path, g);
    p.setPen(QPen(plate.border, 1.5));
    p.drawPath(path);
    p.setOpacity(plate.glyphOpacity);
    const double inset = std::min(size.width(), size.height()) * 0.14;
    glyph.render(&p, area.adjusted(inset, inset, -inset, -inset));
  } else {
    glyph.render(&p, area);
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: skingen <skin-src folder> <output folder>\n");
    return 2;
  }
  const QDir src(QString::fromLocal8Bit(argv[1]));
  const QDir out(QString::fromLocal8Bit(argv[2]));
  out.mkpath("Skin");
  out.mkpath("Cursors");
  out.mkpath("Paper");
  std::map<QString, std::unique_ptr<QSvgRenderer>> glyphs;
  int failures = 0;
  // skins.txt and every further manifest beside it, each a list of its own
  // (the floating tool windows keep theirs apart), in name order.
  const QStringList manifests = src.entryList({"*.txt"}, QDir::Files, QDir::Name);
  if (!manifests.contains("skins.txt")) {
    std::fprintf(stderr, "skingen: cannot read %s\n", qPrintable(src.filePath("skins.txt")));
    return 1;
  }
  for (const QString& manifestName : manifests) {
    QFile manifest(src.filePath(manifestName));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
      std::fprintf(stderr, "skingen: cannot read %s\n", qPrintable(manifest.fileName()));
      return 1;
    }
    const QByteArray where = manifestName.toLocal8Bit();
    QTextStream in(&manifest);
    int lineNo = 0;
    QString skinFolder = "Skin/";
    while (!in.atEnd()) {
      const QString line = in.readLine().trimmed();
      ++lineNo;
      if (line.isEmpty() || line.startsWith('#')) continue;
      const QStringList f = line.split(QRegularExpression("\\s+"));
      if (f[0] == "@set") {
        const QString set = f.value(1).toLower();
        if (f.size() > 2 || set.contains('/') || set.contains('\\') || set == "." || set == "..") {
          std::fprintf(stderr, "%s:%d: bad skin set\n", where.constData(), lineNo);
          ++failures;
          continue;
        }
        skinFolder = set.isEmpty() ? QString("Skin/") : "Skin/" + set + "/";
        out.mkpath(skinFolder);
        continue;
      }
      if (f.size() < 4) {
        std::fprintf(stderr, "%s:%d: too few fields\n", where.constData(), lineNo);
        ++failures;
        continue;
      }
      const QString glyphName = f[1], style = f[2];
      const bool paper = style == "paper";
      const QString name = paper ? f[0] : f[0].toLower();
      const QStringList wh = f[3].split('x');
      const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
      const QString glyphFile = src.filePath((paper ? "paper/" : "glyphs/") + glyphName + ".svg");
      auto& renderer = glyphs[glyphFile];
      if (!renderer) renderer = std::make_unique<QSvgRenderer>(glyphFile);
      if (!renderer->isValid() || size.isEmpty()) {
        std::fprintf(stderr, "%s:%d: bad glyph '%s' or size\n", where.constData(), lineNo,
                     qPrintable(glyphName));
        ++failures;
        continue;
      }
      QImage img = Render(*renderer, style, size);
      QString path;
      if (style == "cursor") {
        img.setText("HotX", f.value(4, "0"));
        img.setText("HotY", f.value(5, "0"));
        path = out.filePath("Cursors/" + name + ".png");
      } else if (paper) {
        path = out.filePath("Paper/" + name + ".png");
      } else {
        path = out.filePath(skinFolder + name + ".png");
      }
      if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
