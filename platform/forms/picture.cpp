/*
 * Holds an image as either a pixmap or an icon and derives the other form on demand, so a caller
 * can ask for either. Width and Height measure whatever pixmap() yields, while toPng and fromPng
 * turn the picture into PNG bytes and back, with an empty list standing for a null picture.
 */
#include "platform/forms/picture.h"

#include "platform/forms/scale.h"

#include <QBuffer>

#include <algorithm>

namespace forms {

StdPicture::StdPicture(const QIcon &icon) : m_icon(icon) {}

QPixmap StdPicture::pixmap() const {
    if (!m_pixmap.isNull() || m_icon.isNull())
        return m_pixmap;
    // An icon that lists no sizes is drawn at 32 by 32.
    QList<QSize> sizes = m_icon.availableSizes();
    const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.first();
    return m_icon.pixmap(size);
}

QIcon StdPicture::icon() const {
    if (!m_icon.isNull())
        return m_icon;
    // Built at the first call that needs it, then kept; a null picture falls through to an empty
    // icon.
    if (m_pixmapIcon.isNull() && !m_pixmap.isNull())
        m_pixmapIcon = QIcon(m_pixmap);
    return m_pixmapIcon;
}

double StdPicture::Width() const {
    return convertScaleX(pixmap().width(), vbPixels, vbHimetric);
}

double StdPicture::Height() const {
    return convertScaleY(pixmap().height(), vbPixels, vbHimetric);
}

QList<QByteArray> StdPicture::toPng() const {
    QList<QPixmap> pixmaps;
    if (!m_icon.isNull()) {
        QList<QSize> sizes = m_icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() * a.height() > b.width() * b.height(); });
        for (const QSize &size : sizes)
            pixmaps.append(m_icon.pixmap(size));
        if (pixmaps.isEmpty())
            pixmaps.append(pixmap());
    } else if (!m_pixmap.isNull()) {
        pixmaps.append(m_pixmap);
    }
    QList<QByteArray> images;
    for (const QPixmap &p : pixmaps) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        p.save(&buffer, "PNG");
        images.append(bytes);
    }
    return images;
}

// Bytes that do not load as PNG give nullptr, while an empty list gives a null picture object.
std::shared_ptr<StdPicture> StdPicture::fromPng(const QList<QByteArray> &images, bool asIcon) {
    if (images.isEmpty())
        return std::make_shared<StdPicture>();
    if (asIcon) {
        QIcon icon;
        for (const QByteArray &bytes : images) {
            QPixmap p;
            if (!p.loadFromData(bytes, "PNG"))
                return nullptr;
            icon.addPixmap(p);
        }
        return std::make_shared<StdPicture>(icon);
    }
    // Without asIcon only the first image counts, which toPng makes the largest.
    QPixmap p;
    if (!p.loadFromData(images.first(), "PNG"))
        return nullptr;
    return std::make_shared<StdPicture>(p);
}

} // namespace forms
