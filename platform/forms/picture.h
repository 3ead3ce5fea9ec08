#pragma once

#include "platform/com/object.h"

#include <QIcon>
#include <QPixmap>

#include <memory>

namespace forms {

// A picture object as controls keep them (a toolbar button's image, a
// property stored in a bag): a pixmap, or an icon with its sizes. Width and
// Height are in HIMETRIC (hundredths of a millimetre), as picture objects
// report them.
class StdPicture : public com::Object {
public:
    StdPicture() = default;
    explicit StdPicture(const QPixmap &pixmap) : m_pixmap(pixmap) {}
    explicit StdPicture(const QIcon &icon);

    bool isNull() const { return m_pixmap.isNull() && m_icon.isNull(); }
    QPixmap pixmap() const;
    QIcon icon() const;
    bool isIcon() const { return !m_icon.isNull(); }

    // Size in HIMETRIC at the screen's logical resolution.
    double Width() const;
    double Height() const;

    // PNG bytes of the picture (every size of an icon, largest first) and back.
    QList<QByteArray> toPng() const;
    static std::shared_ptr<StdPicture> fromPng(const QList<QByteArray> &images, bool asIcon);

    QString typeName() const override { return QStringLiteral("Picture"); }

private:
    QPixmap m_pixmap;
    QIcon m_icon;
    // The icon of a pixmap, made once: every tree node showing the picture
    // shares it, and the view's icon cache sees one icon, not thousands.
    mutable QIcon m_pixmapIcon;
};

using StdPicturePtr = std::shared_ptr<StdPicture>;

} // namespace forms
