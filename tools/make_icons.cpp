// Writes the application icon at every size as PNG files and as one Windows
// .ico, for the desktops that show it before the program runs. The
// committed icons are this program's output; run it again after changing
// the artwork in app/appicon.cpp:
//
//   make_icons OUTPUT_FOLDER

#include "appicon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray Png(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void Append16(QByteArray &bytes, quint16 value)
{
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void Append32(QByteArray &bytes, quint32 value)
{
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A 32-bit device-independent bitmap as an icon holds it: the header gives
// twice the height, for the colours bottom-up and then the AND mask.
QByteArray IconBitmap(const QImage &image)
{
    const int size = image.width();
    QByteArray bitmap;
    Append32(bitmap, 40);
    Append32(bitmap, static_cast<quint32>(size));
    Append32(bitmap, static_cast<quint32>(2 * size));
    Append16(bitmap, 1);
    Append16(bitmap, 32);
    for (int field = 0; field < 6; ++field)
        Append32(bitmap, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            Append32(bitmap, image.pixel(x, y));
    const int maskRowBytes = (size + 31) / 32 * 4;
    bitmap.append(QByteArray(maskRowBytes * size, '\0'));
    return bitmap;
}

// 256 × 256 as PNG, the smaller sizes as bitmaps, largest first.
QByteArray Ico(const QList<QImage> &largestFirst)
{
    QList<QByteArray> images;
    for (const QImage &image : largestFirst)
        images << (image.width() == 256 ? Png(image) : IconBitmap(image));

    QByteArray ico;
    Append16(ico, 0);
    Append16(ico, 1);
    Append16(ico, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = largestFirst[i].width();
        ico.append(static_cast<char>(size == 256 ? 0 : size));
        ico.append(static_cast<char>(size == 256 ? 0 : size));
        ico.append('\0');
        ico.append('\0');
        Append16(ico, 1);
        Append16(ico, 32);
        Append32(ico, static_cast<quint32>(images[i].size()));
        Append32(ico, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray &image : images)
        ico.append(image);
    return ico;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QList<QImage> largestFirst;
    for (int size : appIconSizes) {
        const QImage icon = AppIconImage(size);
        largestFirst.prepend(icon);
        if (!Write(output.filePath(QStringLiteral("kvr305-%1.png").arg(size)), Png(icon)))
            return 1;
    }
    return Write(output.filePath(QStringLiteral("kvr305.ico")), Ico(largestFirst)) ? 0 : 1;
}
