#include "decode/SPIHandler.h"

namespace tesuvo::decode {

bool SPIHandler::Load(const DecodeSource& source, bool forThumbnail) {
    Reset();
    entry_ = source.entry;
    forThumbnail_ = forThumbnail;
    // No decoder is registered in this build of the slot: nothing can be decoded.
    return loaded_;
}

void SPIHandler::Reset() {
    loaded_ = false;
    movieMark_ = false;
    entry_ = filelist::FileListEntry();
}

}  // namespace tesuvo::decode
