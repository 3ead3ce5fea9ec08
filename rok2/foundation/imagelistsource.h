#pragma once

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

} // namespace rok2
