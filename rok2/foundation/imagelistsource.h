#pragma once

#include "platform/forms/imagelist.h"
#include "platform/vb/variant.h"

#include <QIcon>

#include <memory>

namespace rok2 {

// What the toolbar host needs of an image list: the size of its images and
// each image by its position (from 1) or key. The forms' image list answers
// through an adapter; tests give their own.
class ImageListSource {
public:
    virtual ~ImageListSource() = default;
    virtual int imageWidth() const = 0;
    virtual int imageHeight() const = 0;
    virtual int imageCount() const = 0;
    // The picture as an icon; a null icon when there is none.
    virtual QIcon listImage(const vb::Variant &indexOrKey) const = 0;
};

using ImageListSourcePtr = std::shared_ptr<ImageListSource>;

// The forms' image list as a source of images.
class FormsImageListSource : public ImageListSource {
public:
    explicit FormsImageListSource(forms::ImageListPtr list) : m_list(std::move(list)) {}
    int imageWidth() const override { return m_list ? m_list->ImageWidth() : 0; }
    int imageHeight() const override { return m_list ? m_list->ImageHeight() : 0; }
    int imageCount() const override { return m_list ? m_list->ListImages().Count() : 0; }
    QIcon listImage(const vb::Variant &indexOrKey) const override {
        return m_list ? m_list->icon(indexOrKey) : QIcon();
    }
    forms::ImageListPtr list() const { return m_list; }

private:
    forms::ImageListPtr m_list;
};

} // namespace rok2
