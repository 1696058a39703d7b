/*
 * Makes the image-reader implementation the default, new for each call.
 */
#include "Platform/Thumbnails.h"

#include "Platform/X11/ImageReaderThumbnails.h"

std::shared_ptr<Thumbnails> Thumbnails::makeDefault() {
    return std::make_shared<ImageReaderThumbnails>();
}
