// Whether encoded data holds as many bytes as its own structure says it has.
//
// Several GdkPixbuf loaders return a picture for cut-off data without complaint: the PNG, BMP and
// ICO loaders leave the missing rows blank, the JPEG loader fills them with grey, the WebP loader
// hands back a transparent picture. A viewer would then show a damaged picture as if it were
// whole, so for these formats the declared lengths are checked before the result is accepted.
#pragma once

#include <span>
#include <string_view>

namespace vexlor {

// False when the data of a picture that `loaderName` decodes ends before its structure does.
// Formats without a check here answer true; their loaders report truncation themselves.
bool dataIsComplete(std::string_view loaderName, std::span<const unsigned char> data);

}  // namespace vexlor
