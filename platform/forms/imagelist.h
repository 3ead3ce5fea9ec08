#pragma once

#include "platform/com/collection.h"
#include "platform/com/object.h"
#include "platform/forms/picture.h"
#include "platform/vb/variant.h"

#include <QIcon>

class QPainter;

namespace forms {

class ImageList;

// One picture of an image list.
class ListImage : public com::Object {
public:
    ListImage(ImageList *owner, const QString &key, StdPicturePtr picture)
        : m_owner(owner), m_key(key), m_picture(std::move(picture)) {}

    int Index() const; // position from 1
    QString Key() const { return m_key; }
    vb::Variant Tag() const { return m_tag; }
    void setTag(const vb::Variant &tag) { m_tag = tag; }
    StdPicturePtr Picture() const { return m_picture; }
    QIcon ExtractIcon() const { return m_picture->icon(); }
    // Draws the picture with its top left corner at x, y (pixels).
    void Draw(QPainter &painter, int x, int y) const;

    QString typeName() const override { return QStringLiteral("ListImage"); }

    void detach() { m_owner = nullptr; }

private:
    ImageList *m_owner;
    QString m_key;
    StdPicturePtr m_picture;
    vb::Variant m_tag;
};
using ListImagePtr = std::shared_ptr<ListImage>;

// The pictures of an image list, by position from 1 or by key (without
// regard to case). An unknown key raises 5, a position out of range 9, a
// key already taken 457.
class ListImages : public com::Object {
public:
    explicit ListImages(ImageList *owner) : m_owner(owner) {}

    int Count() const { return m_items.Count(); }
    ListImagePtr Item(const vb::Variant &index) const;
    // index: the position to insert at (missing: at the end); key "" for none.
    ListImagePtr Add(const vb::Variant &index, const QString &key, const StdPicturePtr &picture);
    ListImagePtr Add(const QString &key, const QPixmap &picture);
    void Remove(const vb::Variant &index);
    void Clear();
    int positionOf(const ListImage *image) const;

    QString typeName() const override { return QStringLiteral("ListImages"); }

private:
    ImageList *m_owner;
    com::Collection m_items;
};

// A list of pictures that tree views and toolbars take their images from.
// Images are found by position (a number) or key (a text); Empty, 0 and "" mean
// no image.
class ImageList : public com::Object {
public:
    ImageList();
    ~ImageList() override;

    forms::ListImages &ListImages() { return *m_images; }
    const forms::ListImages &ListImages() const { return *m_images; }

    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }
    void setImageWidth(int pixels) { m_width = pixels; }
    void setImageHeight(int pixels) { m_height = pixels; }
    // Pictures added while UseMaskColor is set show MaskColor as transparent.
    std::int32_t MaskColor() const { return m_maskColor; }
    void setMaskColor(std::int32_t color) { m_maskColor = color; }
    bool UseMaskColor() const { return m_useMaskColor; }
    void setUseMaskColor(bool use) { m_useMaskColor = use; }

    // The icon of an image, null for no image; an unknown image raises as
    // ListImages.Item does.
    QIcon icon(const vb::Variant &image) const;
    static bool isNoImage(const vb::Variant &image);

    QString typeName() const override { return QStringLiteral("ImageList"); }

    StdPicturePtr prepared(const StdPicturePtr &picture) const; // applies the mask colour

private:
    std::shared_ptr<forms::ListImages> m_images;
    int m_width = 0;
    int m_height = 0;
    std::int32_t m_maskColor = 0xC0C0C0;
    bool m_useMaskColor = true;
};
using ImageListPtr = std::shared_ptr<ImageList>;

} // namespace forms
