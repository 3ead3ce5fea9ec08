/*
 * Keeps pictures in an ordered collection with optional keys and hands them out for drawing or as
 * icons. Add sends a picture through the owning list's mask colour step and, while the list has no
 * image size, takes the size from that picture. Images refer back to their list, so Remove, Clear
 * and the list's destructor detach them.
 */
#include "platform/forms/imagelist.h"

#include "platform/forms/olecolor.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QBitmap>
#include <QPainter>

namespace forms {

// Searched for at each call, so it stays right after insertions and removals; 0 without an owner.
int ListImage::Index() const {
    return m_owner ? m_owner->ListImages().positionOf(this) : 0;
}

void ListImage::Draw(QPainter &painter, int x, int y) const {
    painter.drawPixmap(x, y, m_picture->pixmap());
}

ListImagePtr ListImages::Item(const vb::Variant &index) const {
    return m_items.Item(index).objectAs<ListImage>();
}

ListImagePtr ListImages::Add(const vb::Variant &index, const QString &key,
                             const StdPicturePtr &picture) {
    if (!picture || picture->isNull())
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: no picture"));
    auto image = std::make_shared<ListImage>(m_owner, key, m_owner->prepared(picture));
    // An empty key is stored as no key, so several images can go without one.
    const std::optional<QString> k = key.isEmpty() ? std::nullopt : std::optional(key);
    vb::Variant before;
    if (!index.isEmpty() && !index.isMissing()) {
        const int position = vb::CLng(index);
        // With three images, 1 to 3 insert before that image, 4 appends because before stays
        // empty, and 0 or 5 raises 9.
        if (position < 1 || position > Count() + 1)
            vb::raiseError(9);
        if (position <= Count())
            before = position;
    }
    m_items.Add(image, k, before);
    if (m_owner->ImageWidth() == 0) {
        m_owner->setImageWidth(image->Picture()->pixmap().width());
        m_owner->setImageHeight(image->Picture()->pixmap().height());
    }
    return image;
}

ListImagePtr ListImages::Add(const QString &key, const QPixmap &picture) {
    return Add(vb::Variant::missing(), key, std::make_shared<StdPicture>(picture));
}

void ListImages::Remove(const vb::Variant &index) {
    // Held here, because the image must still exist to be detached after the collection lets go of
    // it.
    const ListImagePtr image = Item(index);
    m_items.Remove(index);
    image->detach();
}

void ListImages::Clear() {
    for (const vb::Variant &v : m_items)
        v.objectAs<ListImage>()->detach();
    m_items.Clear();
}

int ListImages::positionOf(const ListImage *image) const {
    int position = 0;
    for (const vb::Variant &v : m_items) {
        ++position;
        if (v.objectAs<ListImage>().get() == image)
            return position;
    }
    return 0;
}

ImageList::ImageList() : m_images(std::make_shared<forms::ListImages>(this)) {}

// Images and collection are shared and may outlive the list, so they are detached first.
ImageList::~ImageList() {
    m_images->Clear();
}

bool ImageList::isNoImage(const vb::Variant &image) {
    if (image.isEmpty() || image.isMissing() || image.isNull())
        return true;
    if (image.isString())
        return image.stringRef().isEmpty();
    // The number 0 means no image, as positions start at 1.
    return image.isNumeric() && vb::CLng(image) == 0;
}

QIcon ImageList::icon(const vb::Variant &image) const {
    if (isNoImage(image))
        return {};
    return m_images->Item(image)->ExtractIcon();
}

StdPicturePtr ImageList::prepared(const StdPicturePtr &picture) const {
    // Icons are passed through without the mask colour.
    if (!m_useMaskColor || picture->isIcon())
        return picture;
    QPixmap pixmap = picture->pixmap();
    const QColor mask = fromOleColor(m_maskColor);
    // Pixels of the mask colour become transparent. This works on a copy, so the caller's picture
    // keeps its look.
    pixmap.setMask(pixmap.createMaskFromColor(mask, Qt::MaskInColor));
    return std::make_shared<StdPicture>(pixmap);
}

} // namespace forms
