// logo_pixels PNG SIZE...: writes the pixels files of the packaged logo beside it: the whole picture, and its
// drawing into each square of SIZE pixels ("contain", smooth), as the logo widget draws it.

#include "core/branding/ui/logo_pixels.h"

#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: logo_pixels PNG [SIZE...]\n");
        return 2;
    }
    const QString source = QFile::decodeName(argv[1]);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "logo_pixels: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray png = file.readAll();
    const QImage image = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "logo_pixels: %s is no PNG\n", argv[1]);
        return 1;
    }
    if (!logopixels::write(logopixels::path(source), image, png))
        return 1;
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side <= 0 || side > 4096) {
            std::fprintf(stderr, "logo_pixels: bad size %s\n", argv[i]);
            return 2;
        }
        const QImage drawn = logopixels::drawn(image, side, 1.0);
        if (!logopixels::write(logopixels::path(source, drawn.size()), drawn, png))
            return 1;
    }
    return 0;
}
